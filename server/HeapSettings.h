#pragma once

// How glibc's allocator treats freed memory in a process that serves account sets.
class HeapSettings {
public:
    // Keeps freed memory for the next call instead of handing it back to the system at once.
    static void keepFreedMemory();
};

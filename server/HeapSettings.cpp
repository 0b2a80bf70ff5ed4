#include "server/HeapSettings.h"

#include <malloc.h>

// glibc's arenas hand back the top of their heap whenever it passes 128 KiB: the temporary b-trees
// of every move and every frame's buffer crossed that line, each call paying a madvise, a TLB
// shootdown and page faults. Fixed thresholds also keep the backup's blocks and the download's
// chunks from being mapped and unmapped one by one.
void HeapSettings::keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

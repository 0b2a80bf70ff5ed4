#pragma once

// What bksvr allows one client and all of them together; each is a command-line option.
struct ServerLimits {
    int maxPerAddress = 32; // sessions at once from one client address
    int helloSeconds = 5; // from accept to a completed opening
    int querySeconds = 30; // time one query may spend inside SQLite
    int inputMegabytes = 64; // received bytes held for unfinished frames, beyond each session's own share
    int stopSeconds = 30; // what the calls in progress get after a stop signal
};

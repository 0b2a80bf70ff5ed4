#pragma once

// Random numbers for tests that vary their timing. The seed comes from NS_TEST_SEED when set, else
// at random, and is printed once, so a run that failed can be repeated exactly.
class TestRandom {
public:
    // A number in [0, highest).
    static int bounded(int highest);
};

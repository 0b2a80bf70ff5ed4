#pragma once

// Upper bounds on how long the server may take, stretched for slow builds: a sanitizer run sets
// NS_TEST_TIME_FACTOR (e.g. 10). Lower bounds and the server's own limits stay as they are.
class TestTime {
public:
    // ms times the factor (1 when unset or not a number of at least 1).
    static int bound(int ms);
};

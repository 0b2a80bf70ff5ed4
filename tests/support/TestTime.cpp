/*
 * Multiplies a bound by NS_TEST_TIME_FACTOR, which is read once; with a factor of 10, bound(500)
 * gives 5000.
 */
#include "tests/support/TestTime.h"

#include <QtGlobal>

int TestTime::bound(int ms)
{
    static const int factor = [] {
        const int given = qEnvironmentVariableIntValue("NS_TEST_TIME_FACTOR");
        if (given > 1)
            qInfo("time bounds stretched %d times (NS_TEST_TIME_FACTOR)", given);
        // An unset or non-numeric variable reads as 0, and 0 or 1 both leave the factor at 1.
        return given > 1 ? given : 1;
    }();
    return ms * factor;
}

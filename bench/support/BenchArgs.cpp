/*
 * Reads integer options from a benchmark's argument list, and sets NS_BKSVR to the built bksvr
 * only when the environment leaves it empty.
 */
#include "bench/support/BenchArgs.h"

BenchArgs::BenchArgs(QStringList arguments)
    : FArguments(std::move(arguments))
{
}

int BenchArgs::Option(const QString& name, int fallback) const
{
    const qsizetype at = FArguments.indexOf(name);
    // Index 0 is the program name and is never taken as an option name; a name with no value after
    // it gives the fallback, and a value that is not a number gives 0, so ["bench", "--records",
    // "50"] yields 50 and ["bench", "--records"] yields the fallback.
    return at > 0 && at + 1 < FArguments.size() ? FArguments[at + 1].toInt() : fallback;
}

void BenchArgs::UseBuiltBksvr(const char* path)
{
    if (qEnvironmentVariableIsEmpty("NS_BKSVR"))
        qputenv("NS_BKSVR", path);
}

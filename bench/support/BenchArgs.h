#pragma once

#include <QStringList>

// The command line of a benchmark: "--name N" options, each with its default.
class BenchArgs {
public:
    explicit BenchArgs(QStringList arguments);

    int Option(const QString& name, int fallback) const;
    bool Has(const QString& name) const { return FArguments.contains(name); }

    // Points the test support at the bksvr built beside the benchmark unless NS_BKSVR names one.
    static void UseBuiltBksvr(const char* path);

private:
    QStringList FArguments;
};

#pragma once

#include <QStringList>
#include <cstdio>

class TdmMain;

// nodeshift-batch from its command line to its exit code: reads the configuration and the plan,
// logs on as the window does, checks the plan, and unless it is a dry run backs the account set up
// and carries the plan out. Results go to out, errors to err.
class BatchRun {
public:
    enum ExitCode { Done = 0, Problems = 1, Failed = 2 };

    BatchRun(std::FILE* out, std::FILE* err);
    int Run(const QStringList& arguments);

private:
    // The backup of the log-on into folder, after its folder checks; false when it failed (shown).
    bool Backup(TdmMain& dm, const QString& folder);
    void Print(std::FILE* to, const QString& text);

    std::FILE* FOut;
    std::FILE* FErr;
};

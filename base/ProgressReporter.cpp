/*
 * Keeps the installed reporter in a file-local pointer; while none is set, CurrentProgressReporter
 * returns one that ignores every call.
 */
#include "base/ProgressReporter.h"

namespace {

class SilentReporter : public ProgressReporter {
public:
    void Started(const QString&) override { }
    void Finished() override { }
};

SilentReporter silent;
ProgressReporter* current = nullptr;

} // namespace

void SetProgressReporter(ProgressReporter* reporter)
{
    current = reporter;
}

ProgressReporter& CurrentProgressReporter()
{
    return current ? *current : silent;
}

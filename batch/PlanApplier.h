#pragma once

#include "batch/PlanStep.h"

#include <QList>
#include <QString>

class BatchProgress;
class TdmMain;

// Carries out a checked plan in order through the data module's move, the way a paste does: each
// run of lines of one category inside one batch of the move history (when the server has it), so
// that the history window lists the run and can undo it. Stops at the first line that the checks
// or the server refuse (the lines after it stay NotRun) unless keepGoing; always stops when the
// connection is lost.
class PlanApplier {
public:
    PlanApplier(TdmMain& dm, BatchProgress& progress, const QString& planName, bool keepGoing);

    void Apply(QList<PlanStep>& steps);
    bool ConnectionLost() const { return FConnectionLost; }

private:
    TdmMain& FDm;
    BatchProgress& FProgress;
    QString FPlanName;
    bool FKeepGoing;
    bool FConnectionLost = false;
};

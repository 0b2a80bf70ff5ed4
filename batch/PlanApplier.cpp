/*
 * Applies checked steps in order, opening one TMoveBatchScope for each consecutive run of the same
 * table. Each move's error text becomes the step's Reason and decides whether the step is Moved,
 * Refused or NotRun. Progress advances by one for every step, including those skipped.
 */
#include "batch/PlanApplier.h"

#include "batch/BatchProgress.h"
#include "data/TMoveBatchScope.h"
#include "data/TdmMain.h"

#include <memory>

namespace {
using State = PlanStep::State;

// Counts the Ready steps in the run that starts at from. The run continues while Table matches or
// is empty, so lines refused before their category was known do not split it. For tables A, A, "",
// A, B the count covers the first four.
int ReadyInRun(const QList<PlanStep>& steps, qsizetype from)
{
    int count = 0;
    for (qsizetype i = from;
         i < steps.size() && (steps[i].Table == steps[from].Table || steps[i].Table.isEmpty()); ++i)
        count += steps[i].Status == State::Ready ? 1 : 0;
    return count;
}
} // namespace

PlanApplier::PlanApplier(TdmMain& dm, BatchProgress& progress, const QString& planName, bool keepGoing)
    : FDm(dm)
    , FProgress(progress)
    , FPlanName(planName)
    , FKeepGoing(keepGoing)
{
}

void PlanApplier::Apply(QList<PlanStep>& steps)
{
    const QString destination = QStringLiteral("批量计划“%1”").arg(FPlanName);
    std::unique_ptr<TMoveBatchScope> batch;
    QString batchTable;
    bool stopped = false;
    FProgress.Start(int(steps.size()));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        PlanStep& step = steps[i];
        if (stopped) {
            if (step.Status == State::Ready)
                step.Status = State::NotRun;
            continue;
        }
        if (step.Status == State::Ready) {
            // A new scope opens only when the table changes. The old one is destroyed before the
            // new one is built.
            if (!batch || batchTable != step.Table) {
                batch.reset(); // closes the previous category's batch first
                batch = std::make_unique<TMoveBatchScope>(
                    FDm.MoveHistory, step.Table, destination, ReadyInRun(steps, i));
                batchTable = step.Table;
            }
            step.Reason
                = FDm.TryMoveBaseInfoNode(step.Table, step.Id, step.OldParId, step.NewParId, step.NewLevel);
            // Set only when the move failed and the connection is down, and recomputed on every
            // attempted move.
            FConnectionLost = !step.Reason.isEmpty() && !FDm.cnNet->Connected();
            if (step.Reason.isEmpty()) {
                step.Status = State::Moved;
            } else if (FConnectionLost) {
                // The move may or may not have been made: the next run finds out.
                step.Status = State::NotRun;
                step.Reason = QStringLiteral("连接中断，此行是否已搬移未知，再次运行时核对：") + step.Reason;
            } else {
                step.Status = State::Refused;
            }
        }
        // After a lost connection, or a failing step without keepGoing, every remaining Ready step
        // becomes NotRun.
        stopped = FConnectionLost || (step.Fails() && !FKeepGoing);
        FProgress.Step(int(i + 1));
    }
    // Closes the last open batch before the progress line is finished.
    batch.reset();
    FProgress.Finish();
}

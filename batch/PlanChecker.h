#pragma once

#include "batch/PlanLine.h"
#include "batch/PlanStep.h"

#include <QList>

class TdmMain;

// Checks a plan against the live data without moving anything, line by line in plan order as if the
// lines before had been carried out: record and destination exist, the move rules of the window
// (protected records, class cuts, destination inside the moved record, no-op), the depth limit of the
// category, the same record twice, a record whose class the plan also moves. A line that fails only
// because of an earlier one names it. The data comes from a handful of batched queries per category.
class PlanChecker {
public:
    explicit PlanChecker(TdmMain& dm);

    QList<PlanStep> Check(const QList<PlanLine>& lines);
    // Statements the last Check sent.
    int Queries() const { return FQueries; }

private:
    TdmMain& FDm;
    int FQueries = 0;
};

#pragma once

#include "batch/PlanStep.h"

#include <QList>
#include <QString>
#include <QStringList>

// What became of a plan's lines: the report file (every line's outcome, CSV a spreadsheet opens),
// the table of problems and the summary printed on the terminal.
class PlanReport {
public:
    static QList<QStringList> Rows(const QList<PlanStep>& steps);
    // false with *error (the operator's text) when the file cannot be written.
    static bool Write(const QString& fileName, const QList<PlanStep>& steps, QString* error);
    // One row per line that failed or was left untouched: line number, record, outcome, reason.
    static QString ProblemTable(const QList<PlanStep>& steps);
    // "共 N 行：已搬移 a，…"
    static QString Summary(const QList<PlanStep>& steps);
};

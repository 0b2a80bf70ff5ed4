/*
 * Renders checked or run PlanSteps three ways: Rows builds the table that Write passes to CsvFile,
 * ProblemTable lists failed and not-run lines as tab-separated text, and Summary counts the steps
 * in each state. OneLine flattens reasons so every step stays on one row.
 */
#include "batch/PlanReport.h"

#include "base/CsvFile.h"

#include <map>

namespace {
using State = PlanStep::State;

QString OneLine(QString text)
{
    // CRLF goes first so it becomes one space, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}
} // namespace

QList<QStringList> PlanReport::Rows(const QList<PlanStep>& steps)
{
    QList<QStringList> rows { { QStringLiteral("行号"), QStringLiteral("类别"), QStringLiteral("记录"),
        QStringLiteral("目标"), QStringLiteral("方式"), QStringLiteral("记录ID"), QStringLiteral("原上级ID"),
        QStringLiteral("新上级ID"), QStringLiteral("新级数"), QStringLiteral("结果"),
        QStringLiteral("说明") } };
    for (const PlanStep& step : steps) {
        // The old parent and new level are shown only once a new parent has been chosen; otherwise
        // both cells stay blank.
        const bool placed = !step.NewParId.isEmpty();
        rows.append({ QString::number(step.Line.Line), step.Line.Category, step.Line.Record,
            step.Line.Destination, step.Line.ModeText, step.Id, placed ? step.OldParId : QString(),
            step.NewParId, placed ? QString::number(step.NewLevel) : QString(),
            PlanStep::StateText(step.Status), OneLine(step.Reason) });
    }
    return rows;
}

bool PlanReport::Write(const QString& fileName, const QList<PlanStep>& steps, QString* error)
{
    return CsvFile::Write(fileName, Rows(steps), error);
}

QString PlanReport::ProblemTable(const QList<PlanStep>& steps)
{
    QString table;
    for (const PlanStep& step : steps) {
        // Problem, Refused and NotRun lines are listed; with none of them the result is an empty
        // string without a header.
        if (!step.Fails() && step.Status != State::NotRun)
            continue;
        if (table.isEmpty())
            table = QStringLiteral("行号\t记录\t结果\t说明\n");
        table += QStringLiteral("%1\t%2\t%3\t%4\n")
                     .arg(step.Line.Line)
                     .arg(step.Line.Record, PlanStep::StateText(step.Status), OneLine(step.Reason));
    }
    return table;
}

QString PlanReport::Summary(const QList<PlanStep>& steps)
{
    std::map<State, int> counts;
    for (const PlanStep& step : steps)
        ++counts[step.Status];
    QStringList parts;
    // States appear in this fixed order and those with no lines are left out: 3 moved and 1
    // problem give "共 4 行：已搬移 3，有问题 1".
    for (const State state :
        { State::Moved, State::Ready, State::AlreadyDone, State::Problem, State::Refused, State::NotRun }) {
        if (counts[state] > 0)
            parts.append(QStringLiteral("%1 %2").arg(PlanStep::StateText(state)).arg(counts[state]));
    }
    return QStringLiteral("共 %1 行：%2").arg(steps.size()).arg(parts.join(QStringLiteral("，")));
}

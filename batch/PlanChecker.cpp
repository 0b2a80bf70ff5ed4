#include "batch/PlanChecker.h"

#include "base/Helpers.h"
#include "batch/PlanHierarchy.h"
#include "batch/PlanNodeLoader.h"
#include "config/TSysConfig.h"
#include "data/TMoveHistory.h"
#include "data/TMoveRules.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace {

using State = PlanStep::State;

struct Category {
    QString Table;
    int MaxLevel = 0;
    PlanHierarchy Hierarchy;
    QHash<QString, QStringList> ByCode; // upper-case code -> ids
    QHash<QString, int> Planned; // record id -> first line that moves it
    QHash<QString, int> MovedBy; // record id -> the line that moved it, as the check goes
};

// The index of a category given by menu name or table name, -1 when unknown.
int CategoryIndex(const QList<QPair<QString, QString>>& categories, const QString& name)
{
    for (int i = 0; i < categories.size(); ++i) {
        if (SameText(categories[i].first, name) || SameText(categories[i].second, name))
            return i;
    }
    return -1;
}

// The id a code or id stands for: a unique code first (letter case ignored, as the product's
// database compares), else an id. Empty with *problem set.
QString Resolve(const Category& category, const QString& token, const QString& what, QString* problem)
{
    const QStringList ids = category.ByCode.value(token.toUpper());
    if (ids.size() > 1) {
        *problem = QStringLiteral("%1编号“%2”对应 %3 条记录，请改用 ID").arg(what, token).arg(ids.size());
        return QString();
    }
    if (ids.size() == 1)
        return ids.first();
    if (category.Hierarchy.Contains(token))
        return token;
    *problem = QStringLiteral("%1“%2”不存在").arg(what, token);
    return QString();
}

void Refuse(PlanStep& step, const QString& problem)
{
    step.Status = State::Problem;
    step.Reason = problem;
}

// Checks one line in the hierarchy as the lines before it left it, and carries it out there.
class LineChecker {
public:
    explicit LineChecker(Category& category)
        : C(category)
        , H(category.Hierarchy)
    {
    }

    void Check(PlanStep& step, const QString& destination)
    {
        const PlanLine& line = step.Line;
        if (const int first = C.Planned.value(step.Id); first != line.Line)
            return Refuse(step, QStringLiteral("与第 %1 行搬移的是同一记录").arg(first));
        const PlanNode* record = H.Find(step.Id);
        QString problem = TMoveRules::CutRefusal(
            TMoveRules::CutFrom::Grid, step.Id, record->IsClass, SysConfig()->GetSupportNotLeafNode());
        if (!problem.isEmpty())
            return Refuse(step, problem);
        const int destinationLevel = H.Level(destination);
        const bool asChild = line.Mode == TMoveRules::Paste::AsChild;
        if (destinationLevel < 0)
            return Refuse(
                step, QStringLiteral("目标“%1”的上级分类读不全，无法确定其级数").arg(line.Destination));
        if (!asChild && destinationLevel == 0)
            return Refuse(step, QStringLiteral("目标是根节点，不能添加为其同级节点"));
        step.OldParId = record->ParId;
        step.NewParId = asChild ? destination : H.Find(destination)->ParId;
        step.NewLevel = TMoveRules::NewLevel(line.Mode, destinationLevel);
        // Before the checks that depend on where the record stands: a line done by an earlier run
        // is skipped even when that run put the record inside a class the plan moves.
        if (step.OldParId == step.NewParId) {
            step.Status = State::AlreadyDone;
            step.Reason = asChild ? TMoveRules::SamePlaceText : TMoveRules::SameLevelText;
            return;
        }
        for (const QString& up : H.Ancestors(step.Id)) {
            if (const int other = C.Planned.value(up)) {
                const QString name = H.Find(up)->Code.isEmpty() ? up : H.Find(up)->Code;
                return Refuse(step,
                    QStringLiteral("第 %1 行搬移的分类“%2”包含此记录，同一计划中不能再单独搬移")
                        .arg(other)
                        .arg(name));
            }
        }
        if (H.IsInside(step.NewParId, step.Id))
            return Refuse(step, TMoveRules::DestinationInCutText + Order(step, destination));
        problem
            = TMoveRules::PasteRefusal(line.Mode, step.NewParId, { TCutEntry { step.Id, step.OldParId } });
        if (!problem.isEmpty())
            return Refuse(step, problem);
        const int deepest = step.NewLevel + H.Height(step.Id);
        if (deepest > C.MaxLevel) {
            return Refuse(step,
                QStringLiteral("搬移后最深到第 %1 级，超过了该类基本信息允许的最多级数 %2")
                        .arg(deepest)
                        .arg(C.MaxLevel)
                    + Order(step, destination));
        }
        H.Move(step.Id, step.NewParId);
        C.MovedBy.insert(step.Id, line.Line);
    }

private:
    // Why the order of the lines matters for a refused line: an earlier line moved its destination
    // (or a class above it, or something into the moved record), or a later line will move them.
    QString Order(const PlanStep& step, const QString& destination) const
    {
        QStringList chain = H.Ancestors(destination);
        chain.prepend(destination);
        for (const QString& node : chain) {
            if (const int earlier = C.MovedBy.value(node))
                return QStringLiteral("（因第 %1 行的搬移）").arg(earlier);
        }
        QList<int> into; // earlier lines that put something below the record
        for (auto it = C.MovedBy.cbegin(); it != C.MovedBy.cend(); ++it) {
            if (H.IsInside(it.key(), step.Id))
                into.append(it.value());
        }
        if (!into.isEmpty()) {
            std::sort(into.begin(), into.end());
            QStringList numbers;
            for (const int number : into.mid(0, 3))
                numbers.append(QString::number(number));
            return QStringLiteral("（因第 %1%2 行的搬移）")
                .arg(numbers.join(u'、'), into.size() > 3 ? QStringLiteral(" 等") : QString());
        }
        for (const QString& node : chain) {
            if (const int later = C.Planned.value(node); later > step.Line.Line)
                return QStringLiteral("（第 %1 行将搬移目标所在的分类，请检查各行的顺序）").arg(later);
        }
        return QString();
    }

    Category& C;
    PlanHierarchy& H;
};

} // namespace

PlanChecker::PlanChecker(TdmMain& dm)
    : FDm(dm)
{
}

QList<PlanStep> PlanChecker::Check(const QList<PlanLine>& lines)
{
    FQueries = 0;
    const QList<QPair<QString, QString>> menu = TMoveHistory::Categories();
    std::map<int, Category> categories;
    QList<PlanStep> steps;
    steps.reserve(lines.size());
    QList<int> categoryOf; // per step, -1 for a line refused already
    QHash<int, QStringList> named;
    for (const PlanLine& line : lines) {
        PlanStep step { line, {}, {}, {}, {}, 0, State::Ready, {} };
        const int index = line.Problem.isEmpty() ? CategoryIndex(menu, line.Category) : -1;
        if (!line.Problem.isEmpty()) {
            Refuse(step, line.Problem);
        } else if (index < 0) {
            Refuse(step, QStringLiteral("类别“%1”不是配置的基本信息类别").arg(line.Category));
        } else {
            step.Table = menu[index].second;
            Category& category = categories[index];
            category.Table = step.Table;
            category.MaxLevel = SysConfig()->GetBaseInfoMaxLevel(index);
            named[index] << line.Record << line.Destination;
        }
        steps.append(step);
        categoryOf.append(step.Status == State::Ready ? index : -1);
    }

    QStringList destinations(steps.size());
    for (auto& [index, category] : categories) {
        PlanNodeLoader loader(FDm, category.Table, category.Hierarchy);
        category.ByCode = loader.LoadNamed(named.value(index));
        QStringList classes;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (categoryOf[i] != index)
                continue;
            PlanStep& step = steps[i];
            QString problem;
            step.Id = Resolve(category, step.Line.Record, QStringLiteral("记录"), &problem);
            if (problem.isEmpty())
                destinations[i] = Resolve(category, step.Line.Destination, QStringLiteral("目标"), &problem);
            if (!problem.isEmpty()) {
                Refuse(step, problem);
                continue;
            }
            if (!category.Planned.contains(step.Id))
                category.Planned.insert(step.Id, step.Line.Line);
            if (category.Hierarchy.Find(step.Id)->IsClass)
                classes.append(step.Id);
        }
        loader.LoadBelow(classes);
        FQueries += loader.Queries();
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (categoryOf[i] >= 0 && steps[i].Status == State::Ready)
            LineChecker(categories[categoryOf[i]]).Check(steps[i], destinations[i]);
    }
    return steps;
}

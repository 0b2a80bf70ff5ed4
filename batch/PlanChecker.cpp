#include "batch/PlanChecker.h"

#include "base/Helpers.h"
#include "batch/PlanHierarchy.h"
#include "batch/PlanNodeLoader.h"
#include "config/TSysConfig.h"
#include "data/TMoveHistory.h"
#include "data/TMoveRules.h"

#include <QHash>
#include <map>

namespace {

using State = PlanStep::State;

struct Category {
    QString Table;
    int MaxLevel = 0;
    PlanHierarchy Hierarchy;
    QHash<QString, QStringList> ByCode;
};

// The table of a category given by menu name or table name; index in the menu, -1 when unknown.
int CategoryIndex(const QList<QPair<QString, QString>>& categories, const QString& name)
{
    for (int i = 0; i < categories.size(); ++i) {
        if (SameText(categories[i].first, name) || SameText(categories[i].second, name))
            return i;
    }
    return -1;
}

// The id a code or id stands for: a unique code first, else an id. Empty with *problem set.
QString Resolve(const Category& category, const QString& token, const QString& what, QString* problem)
{
    const QStringList ids = category.ByCode.value(token);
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

class LineChecker {
public:
    LineChecker(Category& category, const QHash<QString, int>& planned, QHash<QString, int>& movedBy)
        : C(category)
        , H(category.Hierarchy)
        , Planned(planned)
        , MovedBy(movedBy)
    {
    }

    void Check(PlanStep& step)
    {
        const PlanLine& line = step.Line;
        QString problem;
        step.Id = Resolve(C, line.Record, QStringLiteral("记录"), &problem);
        const QString destination
            = problem.isEmpty() ? Resolve(C, line.Destination, QStringLiteral("目标"), &problem) : QString();
        if (!problem.isEmpty())
            return Refuse(step, problem);
        if (const int first = Planned.value(step.Id); first != line.Line)
            return Refuse(step, QStringLiteral("与第 %1 行搬移的是同一记录").arg(first));
        const PlanNode* record = H.Find(step.Id);
        problem = TMoveRules::CutRefusal(
            TMoveRules::CutFrom::Grid, step.Id, record->IsClass, SysConfig()->GetSupportNotLeafNode());
        if (!problem.isEmpty())
            return Refuse(step, problem);
        for (const QString& up : H.Ancestors(step.Id)) {
            if (const int other = Planned.value(up); other > 0 && other != line.Line) {
                return Refuse(step,
                    QStringLiteral("第 %1 行搬移的分类“%2”包含此记录，同一计划中不能再单独搬移")
                        .arg(other)
                        .arg(H.Find(up)->Code.isEmpty() ? up : H.Find(up)->Code));
            }
        }
        const int destinationLevel = H.Level(destination);
        const bool asChild = line.Mode == TMoveRules::Paste::AsChild;
        if (!asChild && destinationLevel == 0)
            return Refuse(step, QStringLiteral("目标是根节点，不能添加为其同级节点"));
        step.OldParId = record->ParId;
        step.NewParId = asChild ? destination : H.Find(destination)->ParId;
        step.NewLevel = TMoveRules::NewLevel(line.Mode, destinationLevel);
        if (H.IsInside(step.NewParId, step.Id))
            return Refuse(step, TMoveRules::DestinationInCutText + Dependency(step.NewParId));
        problem
            = TMoveRules::PasteRefusal(line.Mode, step.NewParId, { TCutEntry { step.Id, step.OldParId } });
        if (problem == TMoveRules::SameLevelText || problem == TMoveRules::SamePlaceText) {
            step.Status = State::AlreadyDone;
            step.Reason = problem;
            return;
        }
        if (!problem.isEmpty())
            return Refuse(step, problem);
        const int deepest = step.NewLevel + H.Height(step.Id);
        if (deepest > C.MaxLevel) {
            return Refuse(step,
                QStringLiteral("搬移后最深到第 %1 级，超过了该类基本信息允许的最多级数 %2")
                        .arg(deepest)
                        .arg(C.MaxLevel)
                    + Dependency(destination));
        }
        H.Move(step.Id, step.NewParId);
        MovedBy.insert(step.Id, line.Line);
    }

private:
    static void Refuse(PlanStep& step, const QString& problem)
    {
        step.Status = State::Problem;
        step.Reason = problem;
    }

    // " (因第 N 行的搬移)" when an earlier line moved the node or a class above it.
    QString Dependency(const QString& id) const
    {
        QStringList chain = H.Ancestors(id);
        chain.prepend(id);
        for (const QString& node : chain) {
            if (const int earlier = MovedBy.value(node); earlier > 0)
                return QStringLiteral("（因第 %1 行的搬移）").arg(earlier);
        }
        return QString();
    }

    Category& C;
    PlanHierarchy& H;
    const QHash<QString, int>& Planned;
    QHash<QString, int>& MovedBy;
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
    QHash<int, QStringList> named;
    for (const PlanLine& line : lines) {
        PlanStep step { line, {}, {}, {}, {}, 0, State::Ready, {} };
        const int index = line.Problem.isEmpty() ? CategoryIndex(menu, line.Category) : -1;
        if (!line.Problem.isEmpty()) {
            step.Status = State::Problem;
            step.Reason = line.Problem;
        } else if (index < 0) {
            step.Status = State::Problem;
            step.Reason = QStringLiteral("类别“%1”不是配置的基本信息类别").arg(line.Category);
        } else {
            step.Table = menu[index].second;
            if (!categories.count(index))
                categories[index].MaxLevel = SysConfig()->GetBaseInfoMaxLevel(index);
            categories[index].Table = step.Table;
            named[index] << line.Record << line.Destination;
        }
        steps.append(step);
    }
    QHash<QString, int> tableIndex;
    for (auto& [index, category] : categories) {
        tableIndex.insert(category.Table, index);
        PlanNodeLoader loader(FDm, category.Table, category.Hierarchy);
        category.ByCode = loader.LoadNamed(named.value(index));
        QStringList classes;
        for (const PlanStep& step : steps) {
            if (step.Table != category.Table || step.Status != State::Ready)
                continue;
            QString unused;
            const QString id = Resolve(category, step.Line.Record, QString(), &unused);
            if (const PlanNode* node = category.Hierarchy.Find(id); node && node->IsClass)
                classes.append(id);
        }
        loader.LoadBelow(classes);
        FQueries += loader.Queries();
    }
    std::map<int, QHash<QString, int>> planned; // per category: record id -> first line moving it
    for (const PlanStep& step : steps) {
        if (step.Status != State::Ready)
            continue;
        const int index = tableIndex.value(step.Table);
        QString unused;
        const QString id = Resolve(categories[index], step.Line.Record, QString(), &unused);
        if (!id.isEmpty() && !planned[index].contains(id))
            planned[index].insert(id, step.Line.Line);
    }
    std::map<int, QHash<QString, int>> movedBy;
    for (PlanStep& step : steps) {
        if (step.Status != State::Ready)
            continue;
        const int index = tableIndex.value(step.Table);
        LineChecker(categories[index], planned[index], movedBy[index]).Check(step);
    }
    return steps;
}

/*
 * Implements the move workflow's checks and texts as stateless static functions. They cover
 * refusals for cutting and pasting, the level a pasted record takes, when cut and paste are
 * enabled, and the strings of the cut description and the confirmation dialog. Each refusal
 * function returns an empty string when the action may go ahead, otherwise one of the fixed texts.
 */
#include "data/TMoveRules.h"

#include "base/Helpers.h"

const QString TMoveRules::ClassNotSupportedText = QStringLiteral("您选择了包含子分类的节点，不能剪切！");
const QString TMoveRules::ProtectedText = QStringLiteral("加盟店总店商品不允许被搬移！");
const QString TMoveRules::DestinationInCutText
    = QStringLiteral("搬移的目的节点属于被搬移对象，不能执行搬移！");
const QString TMoveRules::SameLevelText = QStringLiteral("同级节点，无须按兄弟节点插入！");
const QString TMoveRules::SamePlaceText = QStringLiteral("选择位置与原位置一致，无须搬移！");

namespace {

QString Quoted(const QString& path)
{
    return u'“' + path + u'”';
}

} // namespace

bool TMoveRules::IsProtectedId(const QString& id)
{
    return id.startsWith(QStringLiteral("99999"));
}

QString TMoveRules::CutRefusal(CutFrom from, const QString& id, bool isClass, bool supportNotLeafNode)
{
    // A class is refused only when supportNotLeafNode is false. The tree reports this before the
    // protected-id check, and the grid reports it after.
    const bool classRefused = isClass && !supportNotLeafNode;
    if (from == CutFrom::Tree && classRefused)
        return ClassNotSupportedText;
    if (IsProtectedId(id))
        return ProtectedText;
    return classRefused ? ClassNotSupportedText : QString();
}

bool TMoveRules::DestinationInCut(const QString& id, const QList<TCutEntry>& cut)
{
    for (const TCutEntry& entry : cut) {
        if (SameText(id, entry.Id))
            return true;
    }
    return false;
}

QString TMoveRules::PasteRefusal(Paste paste, const QString& newParId, const QList<TCutEntry>& cut)
{
    if (IsProtectedId(newParId))
        return ProtectedText;
    if (DestinationInCut(newParId, cut))
        return DestinationInCutText;
    // Only the first cut record's old parent is compared. When it already equals the new parent,
    // the paste is refused with a text that depends on the paste kind.
    if (!cut.isEmpty() && cut.first().ParId == newParId)
        return paste == Paste::AsSibling ? SameLevelText : SamePlaceText;
    return QString();
}

int TMoveRules::NewLevel(Paste paste, int destinationLevel)
{
    // Example: a destination at level 2 gives level 2 for a sibling paste and level 3 for a child
    // paste.
    return paste == Paste::AsSibling ? destinationLevel : destinationLevel + 1;
}

bool TMoveRules::CanCut(std::optional<int> selectedLevel)
{
    // A missing selection and level 0 both disable cutting.
    return selectedLevel && *selectedLevel != 0;
}

bool TMoveRules::CanPaste(Paste paste, std::optional<int> selectedLevel, bool cutPending, int maxLevel)
{
    if (!selectedLevel || !cutPending)
        return false;
    // A sibling paste needs a selected level other than 0. A child paste needs a level below
    // maxLevel: with maxLevel 3, level 2 allows it and level 3 does not.
    return paste == Paste::AsSibling ? *selectedLevel != 0 : *selectedLevel < maxLevel;
}

QString TMoveRules::TreeCutText(const QString& path)
{
    return Quoted(path);
}

QString TMoveRules::MarkedCutText(const QString& firstPath, const QString& lastPath)
{
    return Quoted(firstPath) + QStringLiteral(" ...... ") + Quoted(lastPath);
}

QString TMoveRules::RangeCutText(const QString& firstPath, const QString& lastPath, int rows)
{
    // A range of fewer than two rows shows just its first path.
    return rows >= 2 ? Quoted(firstPath) + QStringLiteral(" …… ") + Quoted(lastPath) : Quoted(firstPath);
}

QString TMoveRules::CutText(CutKind kind, const QStringList& paths)
{
    if (paths.isEmpty())
        return QString();
    switch (kind) {
    case CutKind::Marked:
        return MarkedCutText(paths.first(), paths.last());
    case CutKind::Range:
        return RangeCutText(paths.first(), paths.last(), int(paths.size()));
    case CutKind::Tree:
        break;
    }
    // A tree cut describes only its first path.
    return TreeCutText(paths.first());
}

QString TMoveRules::ConfirmCaption()
{
    return QStringLiteral("数据搬移提示");
}

QString TMoveRules::ConfirmText(Paste paste, const QString& cutText, const QString& destinationPath)
{
    return QStringLiteral("您确认将数据从节点：\r\u3000") + cutText + QStringLiteral("\r搬移到节点：\r\u3000")
        + ConfirmTarget(paste, destinationPath) + QStringLiteral("吗？");
}

QString TMoveRules::ConfirmTarget(Paste paste, const QString& destinationPath)
{
    const QString word = paste == Paste::AsSibling ? QStringLiteral("同一级") : QStringLiteral("下一级");
    return Quoted(destinationPath) + QStringLiteral("的") + word;
}

// Made after every record of a batch: without a variant list and a printf-style parse.
QString TMoveRules::MovedCountText(int count)
{
    return QStringLiteral("已搬移 %1 条记录").arg(count);
}

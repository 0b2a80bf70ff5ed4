/*
 * Presents a tree of TTreeNode objects as a one-column Qt item model. Each holder owns its
 * sub-nodes in FChildren. FRoot is an invisible holder for the top-level nodes, and those nodes
 * report no parent. Batches can store records compactly in a holder's FLeaves instead of as nodes.
 * The index of a record row carries its holder's pointer tagged with RecordTag, while any other
 * index carries its node's pointer. FById maps ids to nodes and FLeafHolders lists the holders
 * that have records, so FindNodeById and FindChildById can search both. Clear and DeleteChildren
 * set FRestructuring while they change the tree.
 */
#include "ui/main/TBaseInfoTreeModel.h"

#include "ui/main/TImageList.h"

#include <QScopedValueRollback>
#include <vector>

namespace {

// The indexes on the way from a root down to node.
std::vector<int> PathOf(const TTreeNode* node)
{
    std::vector<int> path;
    // The walk runs from node up to a top-level node, so the path is reversed: index 2 under
    // top-level node 0 gives {0, 2}.
    for (; node; node = node->Parent())
        path.push_back(node->Index());
    return { path.rbegin(), path.rend() };
}

// Top to bottom, each node before its sub-nodes: the order of the paths, a prefix first.
bool ComesFirst(const TTreeNode* a, const TTreeNode* b)
{
    // Vectors compare element by element with a prefix first: {0} < {0, 2} < {1}.
    return PathOf(a) < PathOf(b);
}

// Marks the internal id of a record's index, which holds the record's holder: nodes are aligned.
constexpr quintptr RecordTag = 1;

} // namespace

TBaseInfoTreeModel::TBaseInfoTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , FRoot(NodeData(), TTreeNode::ClosedClass)
{
    FRoot.FHoldsRoots = true;
}

TBaseInfoTreeModel::~TBaseInfoTreeModel() = default;

void TBaseInfoTreeModel::Clear()
{
    // The rollback restores the previous value on exit, so Restructuring() is true only during the
    // reset.
    const QScopedValueRollback<bool> restructuring(FRestructuring, true);
    beginResetModel();
    FRoot.FChildren.clear();
    FRoot.FLeaves.reset();
    FById.clear();
    FLeafHolders.clear();
    endResetModel();
}

void TBaseInfoTreeModel::Adopt(TTreeNode* holder, std::unique_ptr<TTreeNode> node)
{
    // Top-level nodes get a null parent, so walks up the parents stop at them and never reach
    // FRoot.
    node->FParent = holder == &FRoot ? nullptr : holder;
    // Taken before the push_back, so it equals the node's row.
    node->FIndex = holder->Count();
    // An id can map to several nodes; FindNodeById and FindChildById choose among them.
    FById.insert(node->Data.Id, node.get());
    holder->FChildren.push_back(std::move(node));
}

TTreeNode* TBaseInfoTreeModel::AddNode(TTreeNode* parent, NodeData data, int imageIndex)
{
    TTreeNode* holder = Holder(parent);
    const int row = holder->Count();
    beginInsertRows(IndexOf(parent), row, row);
    Adopt(holder, std::make_unique<TTreeNode>(std::move(data), imageIndex));
    endInsertRows();
    return holder->Item(row);
}

void TBaseInfoTreeModel::AddNodes(TTreeNode* parent, TTreeNodeBatch nodes)
{
    // An empty batch returns before beginInsertRows, whose range would be first to first - 1.
    if (nodes.Count() == 0)
        return;
    TTreeNode* holder = Holder(parent);
    const int first = holder->Count();
    beginInsertRows(IndexOf(parent), first, first + nodes.Count() - 1);
    if (nodes.FRecords.HasRecords()) {
        if (!holder->FLeaves)
            holder->FLeaves = std::make_unique<TLeafRecords>();
        // Records are placed from row first onward, and FLeafHolders then lists this holder for id
        // searches.
        holder->FLeaves->Append(first, std::move(nodes.FRecords));
        FLeafHolders.insert(holder);
    }
    holder->FChildren.reserve(holder->FChildren.size() + nodes.FNodes.size());
    for (auto& node : nodes.FNodes) {
        if (node)
            Adopt(holder, std::move(node));
        else
            holder->FChildren.emplace_back();
    }
    endInsertRows();
}

void TBaseInfoTreeModel::Unindex(TTreeNode* node)
{
    // Only this node's entry for the id is removed, so other nodes with the same id keep theirs.
    FById.remove(node->Data.Id, node);
    // A node being removed may itself hold records.
    FLeafHolders.remove(node);
    for (const auto& child : node->FChildren) {
        if (child)
            Unindex(child.get());
    }
}

void TBaseInfoTreeModel::DeleteChildren(TTreeNode* node)
{
    // With no sub-nodes, no signals go out and no range from 0 to -1 is built.
    if (!node->HasChildren())
        return;
    const QScopedValueRollback<bool> restructuring(FRestructuring, true);
    // Emitted while the sub-nodes still exist, so a listener can move the selection to node before
    // the rows go.
    emit ChildrenAboutToBeDeleted(node);
    beginRemoveRows(IndexOf(node), 0, node->Count() - 1);
    // The sub-nodes are unindexed before they are destroyed, so FById and FLeafHolders keep no
    // pointers to them.
    for (const auto& child : node->FChildren) {
        if (child)
            Unindex(child.get());
    }
    node->FChildren.clear();
    node->FLeaves.reset();
    FLeafHolders.remove(node);
    endRemoveRows();
}

void TBaseInfoTreeModel::SetImageIndex(TTreeNode* node, int imageIndex, int selectedIndex)
{
    // An unchanged pair sends no dataChanged.
    if (node->ImageIndex == imageIndex && node->SelectedIndex == selectedIndex)
        return;
    node->ImageIndex = imageIndex;
    node->SelectedIndex = selectedIndex;
    const QModelIndex at = IndexOf(node);
    emit dataChanged(at, at, { Qt::DecorationRole });
}

TTreeNode* TBaseInfoTreeModel::FindNodeById(const QString& id) const
{
    TTreeNode* found = nullptr;
    const auto consider = [&found](TTreeNode* node) {
        // Among nodes with the same id, the one earliest from top to bottom wins.
        if (!found || ComesFirst(node, found))
            found = node;
    };
    const auto [first, last] = FById.equal_range(id);
    for (auto it = first; it != last; ++it)
        consider(*it);
    for (const TTreeNode* holder : FLeafHolders) {
        // Records have no FById entries, so each holder's records are searched by id.
        if (const int row = holder->FLeaves->Find(id); row >= 0)
            consider(holder->Item(row));
    }
    return found;
}

TTreeNode* TBaseInfoTreeModel::FindChildById(const TTreeNode* holder, const QString& id) const
{
    TTreeNode* found = nullptr;
    const auto [first, last] = FById.equal_range(id);
    for (auto it = first; it != last; ++it) {
        TTreeNode* node = *it;
        // Only direct sub-nodes of holder count, and the lowest row wins.
        if (node->Parent() == holder && (!found || node->Index() < found->Index()))
            found = node;
    }
    const TTreeNode* records = Holder(holder);
    if (records->FLeaves) {
        const int row = records->FLeaves->Find(id);
        // A record in a lower row than the node found by id takes its place.
        if (row >= 0 && (!found || row < found->Index()))
            found = records->Item(row);
    }
    return found;
}

QModelIndex TBaseInfoTreeModel::ChildIndex(const TTreeNode* holder, int row) const
{
    if (holder->IsRecordAt(row))
        return createIndex(row, 0, quintptr(holder) | RecordTag);
    return createIndex(row, 0, holder->FChildren[size_t(row)].get());
}

const TTreeNode* TBaseInfoTreeModel::RecordHolder(const QModelIndex& index)
{
    const quintptr id = index.internalId();
    // The tag bit is cleared to get the holder's pointer back.
    return index.isValid() && (id & RecordTag) ? reinterpret_cast<const TTreeNode*>(id & ~RecordTag)
                                               : nullptr;
}

QModelIndex TBaseInfoTreeModel::IndexOf(const TTreeNode* node) const
{
    // Null and FRoot both map to the invalid index, Qt's root.
    if (!node || node == &FRoot)
        return QModelIndex();
    return ChildIndex(Holder(node->Parent()), node->Index());
}

TTreeNode* TBaseInfoTreeModel::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (const TTreeNode* holder = RecordHolder(index))
        return holder->Item(index.row());
    return static_cast<TTreeNode*>(index.internalPointer());
}

QModelIndex TBaseInfoTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists, and the row must lie within the parent's count.
    if (column != 0 || row < 0 || rowCount(parent) <= row)
        return QModelIndex();
    return ChildIndex(Holder(NodeOf(parent)), row);
}

QModelIndex TBaseInfoTreeModel::parent(const QModelIndex& child) const
{
    // A record's parent is its holder, while a node's parent is read from the node.
    if (const TTreeNode* holder = RecordHolder(child))
        return IndexOf(holder);
    const TTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TBaseInfoTreeModel::rowCount(const QModelIndex& parent) const
{
    // Record rows and columns other than 0 have no rows under them.
    if (parent.isValid() && (parent.column() != 0 || RecordHolder(parent)))
        return 0;
    return Holder(NodeOf(parent))->Count();
}

int TBaseInfoTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TBaseInfoTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

// Read where the view asks, without making a record's node.
QVariant TBaseInfoTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TTreeNode* holder = RecordHolder(index);
    if (!holder)
        holder = Holder(static_cast<const TTreeNode*>(index.internalPointer())->Parent());
    switch (role) {
    case Qt::DisplayRole:
        return holder->TextAt(index.row());
    case Qt::DecorationRole:
        // Without an image list, no icon is given.
        return FImages ? QVariant(FImages->Icon(holder->ImageIndexAt(index.row()))) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags TBaseInfoTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Lets the view skip asking record nodes for sub-nodes.
    if (RecordHolder(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

/*
 * Keeps loaded nodes by id together with a set of child ids for each parent id. Parent-chain walks
 * stop after 64 steps, so cyclic data cannot loop forever. Move keeps both maps in step as the
 * checker simulates earlier lines.
 */
#include "batch/PlanHierarchy.h"

namespace {
// No hierarchy is deeper; a parent chain that goes on is a cycle in the data.
constexpr int MaxLevels = 64;
}

void PlanHierarchy::Add(const PlanNode& node)
{
    // The first node added for an id wins, and later duplicates are ignored.
    if (FNodes.contains(node.Id))
        return;
    FNodes.insert(node.Id, node);
    if (!node.ParId.isEmpty())
        FChildren[node.ParId].insert(node.Id);
}

const PlanNode* PlanHierarchy::Find(const QString& id) const
{
    const auto it = FNodes.constFind(id);
    return it == FNodes.cend() ? nullptr : &*it;
}

QStringList PlanHierarchy::Ancestors(const QString& id) const
{
    QStringList up;
    // Stops at a missing node, an empty ParId or 64 entries.
    for (const PlanNode* node = Find(id); node && !node->ParId.isEmpty() && up.size() < MaxLevels;
         node = Find(node->ParId))
        up.append(node->ParId);
    return up;
}

// Root R, class C under R, record X under C: Ancestors(X) is [C, R] and R has no parent, so the
// level is 2. If the chain ends at a node that was never loaded, or hits the cap, the result is
// -1.
int PlanHierarchy::Level(const QString& id) const
{
    const QStringList up = Ancestors(id);
    const PlanNode* top = Find(up.isEmpty() ? id : up.last());
    return top && top->ParId.isEmpty() ? int(up.size()) : -1;
}

bool PlanHierarchy::IsInside(const QString& id, const QString& ancestorId) const
{
    return id == ancestorId || Ancestors(id).contains(ancestorId);
}

// Counts levels below id breadth first: a leaf gives 0 and a node with grandchildren gives 2.
int PlanHierarchy::Height(const QString& id) const
{
    int height = 0;
    QStringList level { id };
    while (height < MaxLevels) {
        QStringList below;
        for (const QString& parent : level) {
            const auto it = FChildren.constFind(parent);
            if (it != FChildren.cend())
                below.append(QStringList(it->cbegin(), it->cend()));
        }
        if (below.isEmpty())
            break;
        ++height;
        level = below;
    }
    return height;
}

void PlanHierarchy::Move(const QString& id, const QString& newParId)
{
    const auto it = FNodes.find(id);
    if (it == FNodes.end())
        return;
    if (!it->ParId.isEmpty())
        FChildren[it->ParId].remove(id);
    it->ParId = newParId;
    FChildren[newParId].insert(id);
}

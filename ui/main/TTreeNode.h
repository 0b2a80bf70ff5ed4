#pragma once

#include "ui/main/NodeData.h"
#include "ui/main/TLeafRecords.h"

#include <memory>
#include <vector>

// One node of the base-information tree. It owns its record and its sub-nodes; only
// TBaseInfoTreeModel changes the structure, so views always hear of it. The records among the
// sub-nodes are kept as text (TLeafRecords) until their node is first asked for; from then on
// that node stays until its holder's sub-nodes go.
class TTreeNode {
public:
    // The pictures of the tree's image list.
    enum Picture { ClosedClass = 0, OpenClass = 1, Record = 2 };

    TTreeNode(NodeData data, int imageIndex)
        : Data(std::move(data))
        , ImageIndex(imageIndex)
        , SelectedIndex(imageIndex)
    {
    }

    NodeData Data;
    int ImageIndex;
    int SelectedIndex;

    const QString& Text() const { return Data.Caption; }
    bool IsRecord() const { return ImageIndex == Record; }
    TTreeNode* Parent() const { return FParent; }
    // Position among the parent's sub-nodes (or among the roots).
    int Index() const { return FIndex; }
    // 0 for a root.
    int Level() const;
    int Count() const { return int(FChildren.size()); }
    TTreeNode* Item(int index) const;
    bool HasChildren() const { return !FChildren.empty(); }
    // True when this node lies on other's way up to its root (other itself included).
    bool IsAncestorOf(const TTreeNode* other) const;

private:
    friend class TBaseInfoTreeModel;

    // What the model asks of a sub-node without making its node.
    bool IsRecordAt(int index) const;
    QString TextAt(int index) const;
    int ImageIndexAt(int index) const;

    TTreeNode* FParent = nullptr;
    int FIndex = 0;
    bool FHoldsRoots = false; // the model's holder of the roots: its sub-nodes have no parent
    // Null where FLeaves holds a record whose node nobody has asked for yet.
    mutable std::vector<std::unique_ptr<TTreeNode>> FChildren;
    std::unique_ptr<TLeafRecords> FLeaves;
};

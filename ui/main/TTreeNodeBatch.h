#pragma once

#include "ui/main/TLeafRecords.h"
#include "ui/main/TTreeNode.h"

#include <memory>
#include <vector>

// Sub-nodes made for one holder, to enter the tree in one step (TBaseInfoTreeModel::AddNodes).
// Classes become nodes at once; records stay text until their node is asked for.
class TTreeNodeBatch {
public:
    void Add(QStringView extra, QStringView caption, QStringView id, QStringView parId, int imageIndex);
    int Count() const { return int(FNodes.size()); }

private:
    friend class TBaseInfoTreeModel;

    std::vector<std::unique_ptr<TTreeNode>> FNodes; // null where FRecords holds a record
    TLeafRecords FRecords;
};

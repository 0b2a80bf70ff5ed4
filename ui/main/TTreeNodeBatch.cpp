/*
 * Adds one sub-node to the batch: a record is kept only as text in FRecords with a null slot in
 * FNodes, while any other picture becomes a node at once.
 */
#include "ui/main/TTreeNodeBatch.h"

void TTreeNodeBatch::Add(
    QStringView extra, QStringView caption, QStringView id, QStringView parId, int imageIndex)
{
    if (imageIndex == TTreeNode::Record) {
        FRecords.AddRecord(extra, caption, id, parId);
        FNodes.emplace_back();
        return;
    }
    FRecords.AddOther();
    FNodes.push_back(std::make_unique<TTreeNode>(
        NodeData { extra.toString(), caption.toString(), id.toString(), parId.toString() }, imageIndex));
}

/*
 * Tree nodes keep their sub-nodes as a vector of possibly null pointers. A null slot is a record
 * still held as text in FLeaves. Item makes that record's node on demand, while the *At methods
 * answer from the text without making a node.
 */
#include "ui/main/TTreeNode.h"

int TTreeNode::Level() const
{
    int level = 0;
    // Roots have no parent, so a root is level 0.
    for (const TTreeNode* node = FParent; node; node = node->FParent)
        ++level;
    return level;
}

TTreeNode* TTreeNode::Item(int index) const
{
    std::unique_ptr<TTreeNode>& child = FChildren[size_t(index)];
    if (!child) {
        // Item is const but fills the slot in place, and the made node stays for later calls.
        child = std::make_unique<TTreeNode>(FLeaves->Data(index), Record);
        // Children of the holder of roots get no parent, which keeps roots parentless.
        child->FParent = FHoldsRoots ? nullptr : const_cast<TTreeNode*>(this);
        child->FIndex = index;
    }
    return child.get();
}

bool TTreeNode::IsAncestorOf(const TTreeNode* other) const
{
    for (const TTreeNode* node = other; node; node = node->FParent) {
        if (node == this)
            return true;
    }
    return false;
}

bool TTreeNode::IsRecordAt(int index) const
{
    const TTreeNode* child = FChildren[size_t(index)].get();
    // A null slot is treated as a record, since it has no node yet.
    return !child || child->IsRecord();
}

QString TTreeNode::TextAt(int index) const
{
    const TTreeNode* child = FChildren[size_t(index)].get();
    return child ? child->Text() : FLeaves->Caption(index).toString();
}

int TTreeNode::ImageIndexAt(int index) const
{
    const TTreeNode* child = FChildren[size_t(index)].get();
    // An unmade record reports the same Record value that Item would pass when making its node.
    return child ? child->ImageIndex : Record;
}

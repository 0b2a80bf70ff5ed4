#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// A record as the plan's checks need it.
struct PlanNode {
    QString Id;
    QString ParId; // empty at a root
    QString Code;
    bool IsClass = false;
};

// The part of one category's hierarchy that a plan touches (its records and destinations with
// every class above them, and everything below the classes it moves), as the server holds it and
// then as the plan's lines change it one by one. Levels follow from the parent chain, 0 at a root.
class PlanHierarchy {
public:
    void Add(const PlanNode& node);
    const PlanNode* Find(const QString& id) const;
    bool Contains(const QString& id) const { return FNodes.contains(id); }
    // The ids above id, its parent first; stops at a node that is not loaded (or a cycle).
    QStringList Ancestors(const QString& id) const;
    // -1 when the chain up to a root is not fully loaded.
    int Level(const QString& id) const;
    // True when id is ancestorId itself or lies below it.
    bool IsInside(const QString& id, const QString& ancestorId) const;
    // How many levels lie below id (0 for a record without children).
    int Height(const QString& id) const;
    void Move(const QString& id, const QString& newParId);

private:
    QHash<QString, PlanNode> FNodes;
    QHash<QString, QSet<QString>> FChildren;
};

#pragma once

#include "batch/PlanHierarchy.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TdmMain;

// Loads what a plan's checks need of one category into a PlanHierarchy with batched queries
// through the data module (a few hundred ids per statement, one round of statements per level),
// never one query per line. A failed query shows "基本信息查询失败：…" and aborts (EAbort).
class PlanNodeLoader {
public:
    PlanNodeLoader(TdmMain& dm, const QString& tableName, PlanHierarchy& hierarchy);

    // The records named by these codes or ids, and every class above them. Returns the ids each
    // code (in upper case) stands for: a code may be shared.
    QHash<QString, QStringList> LoadNamed(const QStringList& codesOrIds);
    // Everything below these classes.
    void LoadBelow(const QStringList& classIds);
    // Statements sent so far.
    int Queries() const { return FQueries; }

private:
    // Runs sql for the values in chunks; returns the ids of the rows read.
    QStringList Load(
        const QString& sql, const QStringList& values, QHash<QString, QStringList>* byCode = nullptr);
    void LoadAncestors(QStringList ids);

    TdmMain& FDm;
    QString FTableName;
    PlanHierarchy& FHierarchy;
    int FQueries = 0;
};

#pragma once

#include "config/TFindSql.h"

#include <QList>
#include <QString>
#include <QStringList>

class TdmMain;

// One record the find bar lists: what the tree knows of it, the grid's fields, and the classes
// above it, root first, down to its parent (empty for a root).
struct TFoundRecord {
    QString Id;
    QString ParId;
    QString Caption;
    bool IsClass = false;
    QStringList Cells;
    QStringList PathIds;
    QStringList PathCaptions;
};

struct TFindResult {
    QList<TFoundRecord> Records; // at most the configured limit
    qint64 Total = 0; // every match, also those beyond the limit
};

// Finds the records of one category on the server, through the data module's base-information
// queries (a failure shows "基本信息查询失败：…" and aborts silently). The class path of every
// record comes from one query per level for all records at once, so a search costs a handful
// of round trips however many classes its records lie in.
class TRecordFinder {
public:
    TRecordFinder(TdmMain* dm, const QString& tableName);

    TFindResult Find(const QStringList& fieldNames, const QString& text, TFindSql::Match match);

private:
    void ResolvePaths(QList<TFoundRecord>& records);

    TdmMain* FDm;
    QString FTableName;
};

/*
 * Runs a category's find query through the data module, turns each result row into a TFoundRecord,
 * and then fills in each record's class path. Find reads the configured limit and runs the find
 * SQL. When the limit is reached, it also runs a count query for the true total. ResolvePaths
 * climbs parent ids level by level in batched IN lists and builds the paths from a shared
 * id-to-parent map. Both steps reuse cdsBaseInfo, so each query replaces the previous rows.
 */
#include "data/TRecordFinder.h"

#include "base/Helpers.h"
#include "config/CommaList.h"
#include "config/TFindConfig.h"
#include "config/TSysConfig.h"
#include "data/TdmMain.h"

#include <QHash>
#include <QSet>

namespace {
// These are indices of the configured common field names, not dataset columns; GetCommonFieldName
// maps each one to a field name.
constexpr int CaptionField = 1;
constexpr int IdField = 2;
constexpr int ParIdField = 3;
constexpr int HasChildField = 4;
// Ids per IN list: keeps every statement of a level of moderate size.
constexpr int IdsPerQuery = 500;
// No hierarchy is deeper; a parent chain that goes on is a cycle in the data.
constexpr int MaxLevels = 64;

struct Ancestor {
    QString ParId;
    QString Caption;
};

} // namespace

TRecordFinder::TRecordFinder(TdmMain* dm, const QString& tableName)
    : FDm(dm)
    , FTableName(tableName)
{
}

TFindResult TRecordFinder::Find(const QStringList& fieldNames, const QString& text, TFindSql::Match match)
{
    const TFindConfig config(SysConfig(), FTableName);
    const int limit = config.FindResultLimit();
    const QString condition = TFindSql::Condition(fieldNames, text, match);
    FDm->QueryBaseInfoFmt(config.FindRecordsSQL(), { FTableName, condition, limit });

    TClientDataSet* ds = FDm->cdsBaseInfo;
    TFindResult result;
    if (!ds->IsEmpty()) {
        QList<int> common;
        // common[i] holds the column of common field name i, so the record fields are read
        // whatever the query's column order.
        for (int i = 0; i <= HasChildField; ++i)
            common.append(ds->FieldByName(SysConfig()->GetCommonFieldName(FTableName, i)).Index());
        QList<int> shown;
        for (const QString& name : SplitCommaList(SysConfig()->GetGridColumnFieldNames(FTableName)))
            shown.append(ds->FieldByName(Trim(name)).Index());
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TFoundRecord record { ds->Fields(common[IdField]).AsString(),
                ds->Fields(common[ParIdField]).AsString(), ds->Fields(common[CaptionField]).AsString(),
                ds->Fields(common[HasChildField]).AsInteger() != 0, {}, {}, {} };
            for (const int field : shown)
                record.Cells.append(ds->Fields(field).AsString());
            result.Records.append(std::move(record));
        }
    }
    result.Total = result.Records.size();
    // Total starts at the fetched count. The count query runs only when the list is full, and the
    // total never drops below what was fetched.
    if (result.Records.size() >= limit) {
        FDm->QueryBaseInfoFmt(config.CountFoundRecordsSQL(), { FTableName, condition });
        if (!ds->IsEmpty() && ds->FieldCount() > 0)
            result.Total = std::max(result.Total, qint64(ds->Fields(0).AsVariant().toLongLong()));
    }
    ResolvePaths(result.Records);
    return result;
}

void TRecordFinder::ResolvePaths(QList<TFoundRecord>& records)
{
    const QString sql = TFindConfig(SysConfig(), FTableName).SelectNodesByIDsSQL();
    QHash<QString, Ancestor> known;
    for (const TFoundRecord& record : records)
        known.insert(record.Id, { record.ParId, record.Caption });
    QSet<QString> wanted;
    for (const TFoundRecord& record : records) {
        // Parents already among the results need no query, and an empty parent ends the chain.
        if (!record.ParId.isEmpty() && !known.contains(record.ParId))
            wanted.insert(record.ParId);
    }
    for (int level = 0; level < MaxLevels && !wanted.isEmpty(); ++level) {
        const QStringList ids(wanted.begin(), wanted.end());
        wanted.clear();
        // Example: 1,200 wanted ids give three queries, of 500, 500 and 200 ids.
        for (int from = 0; from < ids.size(); from += IdsPerQuery) {
            FDm->QueryBaseInfoFmt(sql, { FTableName, TFindSql::LiteralList(ids.mid(from, IdsPerQuery)) });
            TClientDataSet* ds = FDm->cdsBaseInfo;
            if (ds->IsEmpty())
                continue;
            const int id = ds->FieldByName(SysConfig()->GetCommonFieldName(FTableName, IdField)).Index();
            const int parId
                = ds->FieldByName(SysConfig()->GetCommonFieldName(FTableName, ParIdField)).Index();
            const int caption
                = ds->FieldByName(SysConfig()->GetCommonFieldName(FTableName, CaptionField)).Index();
            for (ds->First(); !ds->Eof(); ds->Next())
                known.insert(ds->Fields(id).AsString(),
                    { ds->Fields(parId).AsString(), ds->Fields(caption).AsString() });
        }
        // The next level asks only for parents not yet known. An id the server did not return gets
        // an empty parent from known.value, and its chain stops there.
        for (const QString& id : ids) {
            const QString parent = known.value(id).ParId;
            if (!parent.isEmpty() && !known.contains(parent))
                wanted.insert(parent);
        }
    }
    for (TFoundRecord& record : records) {
        QSet<QString> seen;
        // Walks up from the parent and prepends each step, so the root comes first. It stops at an
        // empty or unknown parent, and seen ends the walk on a cycle in the data.
        for (QString up = record.ParId; !up.isEmpty() && known.contains(up) && !seen.contains(up);
             up = known.value(up).ParId) {
            seen.insert(up);
            record.PathIds.prepend(up);
            record.PathCaptions.prepend(known.value(up).Caption);
        }
    }
}

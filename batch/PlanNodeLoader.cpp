/*
 * Fills a shared PlanHierarchy from the server with IN-list queries run through the data module's
 * cdsBaseInfo. LoadNamed tries each value both as a code and as an id, then climbs the parent
 * chains of what it found one level per round; LoadBelow walks down from classes one level per
 * round, expanding only children that are classes themselves. Every row goes through Load, which
 * adds it to the hierarchy and counts each statement in FQueries.
 */
#include "batch/PlanNodeLoader.h"

#include "config/TBatchConfig.h"
#include "config/TFindConfig.h"
#include "config/TFindSql.h"
#include "config/TSysConfig.h"
#include "data/TdmMain.h"

#include <QSet>

namespace {
// Positions passed to GetCommonFieldName, which turns them into this table's column names.
constexpr int IdField = 2;
constexpr int ParIdField = 3;
constexpr int HasChildField = 4;
// Values per IN list: keeps every statement of moderate size.
constexpr int ValuesPerQuery = 500;
// Caps the rounds of either walk, so a chain deeper than 64 is left partly loaded.
constexpr int MaxLevels = 64;

// Keeps the first of each value in order and drops empties; case matters, so {"A","","a","A"}
// gives {"A","a"}.
QStringList Unique(const QStringList& values)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& value : values) {
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            unique.append(value);
        }
    }
    return unique;
}
} // namespace

PlanNodeLoader::PlanNodeLoader(TdmMain& dm, const QString& tableName, PlanHierarchy& hierarchy)
    : FDm(dm)
    , FTableName(tableName)
    , FHierarchy(hierarchy)
{
}

QHash<QString, QStringList> PlanNodeLoader::LoadNamed(const QStringList& codesOrIds)
{
    const QStringList values = Unique(codesOrIds);
    QHash<QString, QStringList> byCode;
    // Only the code query fills byCode; a value that matches neither a code nor an id adds
    // nothing.
    QStringList ids = Load(TBatchConfig(SysConfig(), FTableName).SelectNodesByCodesSQL(), values, &byCode);
    ids += Load(TFindConfig(SysConfig(), FTableName).SelectNodesByIDsSQL(), values);
    // Ids found by both queries seed the climb toward the roots.
    LoadAncestors(ids);
    return byCode;
}

void PlanNodeLoader::LoadBelow(const QStringList& classIds)
{
    const QString sql = TBatchConfig(SysConfig(), FTableName).SelectNodesByParentIDsSQL();
    QStringList parents = Unique(classIds);
    // Each round loads the children of the current parents; leaves are kept in the hierarchy but
    // not expanded further.
    for (int level = 0; level < MaxLevels && !parents.isEmpty(); ++level) {
        QStringList classes;
        for (const QString& id : Load(sql, parents)) {
            // Find sees the node that Load has just added.
            if (const PlanNode* node = FHierarchy.Find(id); node && node->IsClass)
                classes.append(id);
        }
        parents = classes;
    }
}

QStringList PlanNodeLoader::Load(
    const QString& sql, const QStringList& values, QHash<QString, QStringList>* byCode)
{
    const TSysConfig* config = SysConfig();
    QStringList ids;
    // 1200 values take three statements of 500, 500 and 200; an empty list sends none.
    for (qsizetype from = 0; from < values.size(); from += ValuesPerQuery) {
        FDm.QueryBaseInfoFmt(sql, { FTableName, TFindSql::LiteralList(values.mid(from, ValuesPerQuery)) });
        ++FQueries;
        TClientDataSet* ds = FDm.cdsBaseInfo;
        if (ds->IsEmpty())
            continue;
        // Columns are looked up once per statement; when the code column is absent, FieldIndex
        // gives -1 and Code stays empty.
        const int id = ds->FieldByName(config->GetCommonFieldName(FTableName, IdField)).Index();
        const int parId = ds->FieldByName(config->GetCommonFieldName(FTableName, ParIdField)).Index();
        const int hasChild = ds->FieldByName(config->GetCommonFieldName(FTableName, HasChildField)).Index();
        const int code = ds->FieldIndex(TBatchConfig(config, FTableName).CodeField());
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const PlanNode node { ds->Fields(id).AsString(), ds->Fields(parId).AsString(),
                code < 0 ? QString() : ds->Fields(code).AsString(), ds->Fields(hasChild).AsInteger() != 0 };
            FHierarchy.Add(node);
            ids.append(node.Id);
            if (byCode && !node.Code.isEmpty())
                (*byCode)[node.Code.toUpper()].append(node.Id);
        }
    }
    return ids;
}

void PlanNodeLoader::LoadAncestors(QStringList ids)
{
    const QString sql = TFindConfig(SysConfig(), FTableName).SelectNodesByIDsSQL();
    // Each round asks only for parents not yet loaded, so the climb stops at roots (empty ParId)
    // or at nodes already held.
    for (int level = 0; level < MaxLevels && !ids.isEmpty(); ++level) {
        QStringList missing;
        for (const QString& id : ids) {
            const PlanNode* node = FHierarchy.Find(id);
            if (node && !node->ParId.isEmpty() && !FHierarchy.Contains(node->ParId))
                missing.append(node->ParId);
        }
        ids = Load(sql, Unique(missing));
    }
}

#pragma once

#include <QString>

class TSysConfig;

// The Movedata.cfg keys the batch tool reads for one category, each optional like the find bar's:
// table-specific first (key + "_" + table name), then general, else a statement derived from the
// category's field names, so existing configuration files work unchanged.
class TBatchConfig {
public:
    TBatchConfig(const TSysConfig* config, const QString& tableName);

    // The field holding the code (编号) a plan names records by: RecordCodeField, else the first
    // grid field.
    QString CodeField() const;
    // Format with "%s" table, "%s" list of quoted codes: the records with those codes.
    QString SelectNodesByCodesSQL() const;
    // Format with "%s" table, "%s" list of quoted ids: the records whose parent is one of them.
    QString SelectNodesByParentIDsSQL() const;

private:
    QString Value(const QString& key) const;

    const TSysConfig* FConfig;
    QString FTableName;
};

#pragma once

#include <QString>

class TSysConfig;

// The Movedata.cfg keys of the find bar for one category. Every key is optional, table-specific
// first (key + "_" + table name), then general; without either, a statement is derived from the
// category's table and field names, so configuration files written before finding existed work.
class TFindConfig {
public:
    TFindConfig(const TSysConfig* config, const QString& tableName);

    // Format with "%s" table, "%s" condition, "%d" limit: the first matching records, every
    // field the node queries return.
    QString FindRecordsSQL() const;
    // Format with "%s" table, "%s" condition: one row, the number of matching records.
    QString CountFoundRecordsSQL() const;
    // Format with "%s" table, "%s" list of quoted ids: the records with those ids.
    QString SelectNodesByIDsSQL() const;
    // How many found records are listed at most (FindResultLimit, default 500).
    int FindResultLimit() const;

private:
    QString Statement(const QString& key, const QString& derived) const;

    const TSysConfig* FConfig;
    QString FTableName;
};

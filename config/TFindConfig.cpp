/*
 * Resolves the find bar's statements and result limit for one table. It reads optional keys
 * through TSysConfig and derives fallback statements from its field-name lists.
 */
#include "config/TFindConfig.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "config/CommaList.h"
#include "config/TSysConfig.h"

namespace {
constexpr int DefaultLimit = 500;
// Zero-based position of the id field in the table's common field names.
constexpr int IdField = 2;
}

TFindConfig::TFindConfig(const TSysConfig* config, const QString& tableName)
    : FConfig(config)
    , FTableName(tableName)
{
}

QString TFindConfig::FindRecordsSQL() const
{
    // Found records are ordered by the first grid field of the table.
    const QString orderBy = Trim(SplitCommaList(FConfig->GetGridColumnFieldNames(FTableName)).value(0));
    return Statement(QStringLiteral("FindRecordsSQL"),
        QStringLiteral("SELECT * FROM %s WHERE %s ORDER BY ") + orderBy + QStringLiteral(" LIMIT %d"));
}

QString TFindConfig::CountFoundRecordsSQL() const
{
    return Statement(
        QStringLiteral("CountFoundRecordsSQL"), QStringLiteral("SELECT COUNT(*) FROM %s WHERE %s"));
}

QString TFindConfig::SelectNodesByIDsSQL() const
{
    return Statement(QStringLiteral("SelectNodesByIDsSQL"),
        QStringLiteral("SELECT * FROM %s WHERE ") + FConfig->GetCommonFieldName(FTableName, IdField)
            + QStringLiteral(" IN (%s)"));
}

int TFindConfig::FindResultLimit() const
{
    const QString value = FConfig->ReadValue(QStringLiteral("FindResultLimit"), QString(), true);
    if (value.isEmpty())
        return DefaultLimit;
    // Zero or a negative number raises here. For example, "0" fails and "20" lists at most 20
    // records.
    const int limit = StrToInt(value);
    if (limit < 1)
        throw Exception(QStringLiteral("配置文件中“FindResultLimit”的值必须大于 0"));
    return limit;
}

QString TFindConfig::Statement(const QString& key, const QString& derived) const
{
    // An empty table-specific value falls through to the general key, and an empty general value
    // falls through to the derived statement.
    QString sql = FConfig->ReadValue(key + u'_' + FTableName, QString(), true);
    if (sql.isEmpty())
        sql = FConfig->ReadValue(key, QString(), true);
    return sql.isEmpty() ? derived : sql;
}

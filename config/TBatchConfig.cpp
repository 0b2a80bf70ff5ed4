/*
 * Reads optional keys through TSysConfig and derives default statements from its field-name lists
 * when both lookups come back empty.
 */
#include "config/TBatchConfig.h"

#include "base/Helpers.h"
#include "config/CommaList.h"
#include "config/TSysConfig.h"

namespace {
// Zero-based position of the parent id field in the table's comma-separated common field names.
constexpr int ParIdField = 3;
}

TBatchConfig::TBatchConfig(const TSysConfig* config, const QString& tableName)
    : FConfig(config)
    , FTableName(tableName)
{
}

QString TBatchConfig::CodeField() const
{
    const QString field = Value(QStringLiteral("RecordCodeField"));
    // With no RecordCodeField, a grid field list of "Code, Name" yields "Code".
    return field.isEmpty() ? Trim(SplitCommaList(FConfig->GetGridColumnFieldNames(FTableName)).value(0))
                           : field;
}

QString TBatchConfig::SelectNodesByCodesSQL() const
{
    const QString sql = Value(QStringLiteral("SelectNodesByCodesSQL"));
    return sql.isEmpty()
        ? QStringLiteral("SELECT * FROM %s WHERE ") + CodeField() + QStringLiteral(" IN (%s)")
        : sql;
}

QString TBatchConfig::SelectNodesByParentIDsSQL() const
{
    const QString sql = Value(QStringLiteral("SelectNodesByParentIDsSQL"));
    return sql.isEmpty() ? QStringLiteral("SELECT * FROM %s WHERE ")
            + FConfig->GetCommonFieldName(FTableName, ParIdField) + QStringLiteral(" IN (%s)")
                         : sql;
}

QString TBatchConfig::Value(const QString& key) const
{
    // Values are read with allowEmpty true and trimmed, so a blank table-specific value falls
    // through to the general key instead of raising.
    const QString value = Trim(FConfig->ReadValue(key + u'_' + FTableName, QString(), true));
    return value.isEmpty() ? Trim(FConfig->ReadValue(key, QString(), true)) : value;
}

/*
 * Shows the last search as a flat table: one column per header, plus a final column with the
 * record's class path. SetHeaders and SetRecords each reset the model. New headers also drop the
 * records, because their cells follow the old columns.
 */
#include "ui/main/TFoundRecordsModel.h"

#include <QColor>

TFoundRecordsModel::TFoundRecordsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TFoundRecordsModel::SetHeaders(const QStringList& headers)
{
    beginResetModel();
    FHeaders = headers;
    FRecords.clear();
    endResetModel();
}

void TFoundRecordsModel::SetRecords(QList<TFoundRecord> records)
{
    beginResetModel();
    FRecords = std::move(records);
    endResetModel();
}

QString TFoundRecordsModel::PathText(const TFoundRecord& record)
{
    return record.PathCaptions.join(QStringLiteral(" › "));
}

int TFoundRecordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRecords.size());
}

int TFoundRecordsModel::columnCount(const QModelIndex& parent) const
{
    // The extra column holds the path. With headers A and B there are 3 columns, and column 2 is
    // the path.
    return parent.isValid() ? 0 : int(FHeaders.size()) + 1;
}

QVariant TFoundRecordsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TFoundRecord& record = FRecords[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() < FHeaders.size() ? record.Cells.value(index.column()) : PathText(record);
    if (role == Qt::ForegroundRole && record.IsClass)
        return QColor(0, 150, 0);
    return {};
}

QVariant TFoundRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    // Any section past the headers is the path column.
    return section < FHeaders.size() ? FHeaders[section] : QStringLiteral("所属类别");
}

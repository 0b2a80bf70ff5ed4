#pragma once

#include "data/TRecordFinder.h"

#include <QAbstractTableModel>

// The records a search found: the category's grid columns, then the class path
// (全部商品 › 五金工具 › 手动工具). Classes are drawn green, as in the record grid.
class TFoundRecordsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TFoundRecordsModel(QObject* parent = nullptr);

    void SetHeaders(const QStringList& headers);
    void SetRecords(QList<TFoundRecord> records);
    const TFoundRecord& Record(int row) const { return FRecords[row]; }
    int Count() const { return int(FRecords.size()); }
    static QString PathText(const TFoundRecord& record);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList FHeaders;
    QList<TFoundRecord> FRecords;
};

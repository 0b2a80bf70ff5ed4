#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>

// A read-only table over rows that come page by page from a loader, so a long history opens at
// once: the form asks for the next page when its view scrolls to the end. (Not Qt's fetchMore: a
// view not yet laid out asks for page after page until everything is in.) A page shorter than
// asked for is the last. A loader that throws ends the loading; onError is told its message.
template <typename Row> class TPagedModel : public QAbstractTableModel {
public:
    using Loader = std::function<QList<Row>(int offset, int limit)>;
    using Cell = std::function<QString(const Row& row, int column)>;

    TPagedModel(QStringList headers, Cell cell, int pageSize, QObject* parent = nullptr)
        : QAbstractTableModel(parent)
        , FHeaders(std::move(headers))
        , FCell(std::move(cell))
        , FPageSize(pageSize)
    {
    }

    std::function<void(const QString& message)> onError;

    // Drops every row and loads the first page (none without a loader).
    void Reset(Loader loader)
    {
        beginResetModel();
        FRows.clear();
        FLoader = std::move(loader);
        FComplete = !FLoader;
        if (!FComplete)
            FRows = NextPage();
        endResetModel();
    }

    bool HasMore() const { return !FComplete; }
    void LoadMore()
    {
        if (FComplete)
            return;
        const QList<Row> page = NextPage();
        if (page.isEmpty())
            return;
        beginInsertRows(QModelIndex(), int(FRows.size()), int(FRows.size() + page.size()) - 1);
        FRows += page;
        endInsertRows();
    }
    void LoadAll()
    {
        while (HasMore())
            LoadMore();
    }

    const QList<Row>& Rows() const { return FRows; }
    QStringList Headers() const { return FHeaders; }
    QString CellText(int row, int column) const { return FCell(FRows[row], column); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(FRows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(FHeaders.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return QVariant();
        return CellText(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < FHeaders.size())
            return FHeaders[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QList<Row> NextPage()
    {
        QList<Row> page;
        try {
            page = FLoader(int(FRows.size()), FPageSize);
        } catch (const std::exception& e) {
            FComplete = true;
            if (onError)
                onError(QString::fromUtf8(e.what()));
            return {};
        }
        FComplete = page.size() < FPageSize;
        return page;
    }

    QStringList FHeaders;
    Cell FCell;
    int FPageSize;
    Loader FLoader;
    QList<Row> FRows;
    bool FComplete = true;
};

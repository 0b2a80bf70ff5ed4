#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QRect>
#include <memory>
#include <vector>

class TGridSource;
class TSortKeys;

// The texts and row colours of a string grid, addressed as the grid addresses them: (column, row),
// row 0 the header row and column 0 the fixed column. As a Qt table model it exposes the data
// area only (model index (r, c) is grid cell (c + 1, r + 1)); row 0 and column 0 are its
// horizontal and vertical header data.
//
// Cell writes are announced to views once per event-loop turn, as one dataChanged over the
// rectangle they touched: a fill of 100,000 rows would otherwise pay for a million signals.
//
// Data rows may be bound to a source instead: such a row reads its texts there until one of its
// cells is written, so 500,000 rows shown from a query cost a few bytes each, not a copy of it.
class TStringGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TStringGridModel(QObject* parent = nullptr);
    ~TStringGridModel() override;

    int GridRowCount() const { return int(FRows.size()); }
    void SetGridRowCount(int count);
    int GridColCount() const { return FColCount; }
    void SetGridColCount(int count);

    QString Cell(int col, int row) const;
    // The keys of column col in rows 1 to the last: key k is row k + 1's.
    TSortKeys DataColumnKeys(int col) const;
    void SetCell(int col, int row, const QString& text);
    // Invalid when unset.
    QColor RowColor(int row) const;
    void SetRowColor(int row, const QColor& color);
    QColor RowFontColor(int row) const;
    void SetRowFontColor(int row, const QColor& color);
    void SetEditable(bool editable) { FEditable = editable; }

    // Source row k becomes data row k + 1, the row count the source's rows + 1; texts those rows
    // held go, colours stay. The source is kept until the rows are cleared or bound again.
    void BindDataRows(std::shared_ptr<const TGridSource> source);
    // Empties the texts of rows 1 to the last; colours stay.
    void ClearDataRows();
    void RemoveGridRow(int row);
    // Puts the data rows in the given order: order[i] is the grid row that becomes row i + 1.
    // Texts and colours move together; selections and the current cell stay where they are.
    void ReorderDataRows(const std::vector<int>& order);

    // Announces pending cell writes now.
    void FlushChanges();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void CornerChanged();

private:
    // A row's own texts are kept in one string, one cell after the other: a cell of its own per
    // text would cost a heap block each, and 100,000 rows of them the better part of 100 MB.
    struct Texts {
        QString texts;
        std::vector<int> ends; // where cell c ends in texts; cells from ends.size() on are empty
    };
    struct Row {
        std::unique_ptr<Texts> own; // null: no text of its own
        int source = -1; // the source row it reads, or -1
        quint32 color = 0; // in FColors; 0 is unset
        quint32 fontColor = 0;
    };

    bool Contains(int col, int row) const
    {
        return col >= 0 && row >= 0 && col < FColCount && row < GridRowCount();
    }
    bool IsDataIndex(const QModelIndex& index) const
    {
        return index.isValid() && index.model() == this && Contains(index.column() + 1, index.row() + 1);
    }
    QStringView CellView(int col, int row, QString& scratch) const;
    // A bound row gets its texts from the source before one of them changes.
    void OwnTexts(Row& row);
    quint32 ColorIndex(const QColor& color);
    void MarkChanged(int col, int row);
    void AnnounceAll();

    std::vector<Row> FRows;
    // The colours set so far: a grid shows a handful, and a row keeps two small numbers.
    std::vector<QColor> FColors;
    std::shared_ptr<const TGridSource> FSource;
    int FSourceCols = 0; // columns dropped since the binding read as empty when they come back
    int FColCount;
    bool FEditable = false;
    QRect FDirty; // grid coordinates of unannounced writes
    bool FFlushPosted = false;
};

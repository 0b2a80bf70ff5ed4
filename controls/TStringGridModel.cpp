/*
 * Keeps a string grid's texts and row colours and shows them to Qt views as a table model one row
 * and one column smaller than the grid. Each grid row is a Row that holds either its own packed
 * texts or the index of a source row, plus two indexes into the shared colour list. SetCell and
 * the colour setters widen a pending dirty rectangle. FlushChanges turns that rectangle into
 * corner, header and dataChanged signals. Every change of shape flushes first, so the pending
 * coordinates still fit the old shape.
 */
#include "controls/TStringGridModel.h"

#include "controls/TGridSource.h"
#include "controls/TSortKeys.h"

#include <algorithm>
#include <numeric>

// The grid starts with the header row and the fixed column only. Colour slot 0 holds an invalid
// QColor, the unset value that index 0 stands for.
TStringGridModel::TStringGridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , FRows(1)
    , FColors(1)
    , FColCount(1)
{
}

TStringGridModel::~TStringGridModel() = default;

void TStringGridModel::SetGridRowCount(int count)
{
    count = std::max(count, 1);
    const int old = GridRowCount();
    if (count == old)
        return;
    // Pending writes are announced while their grid coordinates still match the current model
    // rows.
    FlushChanges();
    // Model rows are grid rows 1 and up.
    if (count > old) {
        beginInsertRows(QModelIndex(), std::max(old - 1, 0), count - 2);
        FRows.resize(size_t(count));
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count - 1, old - 2);
        FRows.resize(size_t(count));
        endRemoveRows();
    }
}

void TStringGridModel::SetGridColCount(int count)
{
    count = std::max(count, 1);
    const int old = FColCount;
    if (count == old)
        return;
    FlushChanges();
    if (count > old) {
        beginInsertColumns(QModelIndex(), std::max(old - 1, 0), count - 2);
        FColCount = count;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), count - 1, old - 2);
        FColCount = count;
        FSourceCols = std::min(FSourceCols, count);
        // Own texts past the new last column are cut off. With ends [2, 2, 5] and count 2, texts
        // is truncated at ends[1] = 2 and ends keeps two entries.
        for (Row& row : FRows) {
            if (row.own && row.own->ends.size() > size_t(count)) {
                row.own->texts.truncate(row.own->ends[size_t(count - 1)]);
                row.own->ends.resize(size_t(count));
            }
        }
        endRemoveColumns();
    }
}

QString TStringGridModel::Cell(int col, int row) const
{
    QString scratch;
    const QStringView text = CellView(col, row, scratch);
    // When the view covers exactly scratch's contents, scratch is returned as it is. A view into a
    // row's packed texts, or anywhere else, is copied out.
    return text.data() == scratch.constData() && text.size() == scratch.size() ? scratch : text.toString();
}

QStringView TStringGridModel::CellView(int col, int row, QString& scratch) const
{
    if (!Contains(col, row))
        return {};
    const Row& r = FRows[size_t(row)];
    if (r.source >= 0)
        return col < FSourceCols ? FSource->Text(col, r.source, scratch) : QStringView();
    if (!r.own || size_t(col) >= r.own->ends.size())
        return {};
    // Cell c runs from the end of cell c − 1 to ends[c]. With texts "abcde" and ends [2, 2, 5],
    // cell 0 is "ab", cell 1 is empty and cell 2 is "cde".
    const int start = col ? r.own->ends[size_t(col - 1)] : 0;
    return QStringView(r.own->texts).mid(start, r.own->ends[size_t(col)] - start);
}

// Bound rows are read in their source's order: once sorted, the grid visits its source at random,
// and a large source read that way waits on memory at every cell.
TSortKeys TStringGridModel::DataColumnKeys(int col) const
{
    TSortKeys keys(GridRowCount() - 1);
    QString scratch;
    const bool readsSource = FSource && col < FSourceCols;
    // This is a counting sort by source row. firstOfSource[s + 1] first counts the rows bound to
    // source row s. The partial sum then turns it into the first slot of source row s in
    // rowsBySource.
    std::vector<int> firstOfSource(readsSource ? size_t(FSource->RowCount()) + 1 : 0, 0);
    int bound = 0;
    for (int row = 1; row < GridRowCount(); ++row) {
        const int source = FRows[size_t(row)].source;
        if (readsSource && source >= 0) {
            ++firstOfSource[size_t(source) + 1];
            ++bound;
        } else {
            keys.Set(row - 1, CellView(col, row, scratch));
        }
    }
    if (bound == 0)
        return keys;
    // Rows 1, 2 and 3 bound to sources 2, 0 and 1 give counts [0, 1, 1, 1] and starts [0, 1, 2,
    // 3]. rowsBySource is then [2, 3, 1], so the source is read at its rows 0, 1 and 2 in turn.
    std::partial_sum(firstOfSource.begin(), firstOfSource.end(), firstOfSource.begin());
    std::vector<int> rowsBySource(size_t(bound), 0);
    for (int row = 1; row < GridRowCount(); ++row) {
        if (const int source = FRows[size_t(row)].source; source >= 0)
            rowsBySource[size_t(firstOfSource[size_t(source)]++)] = row;
    }
    for (const int row : rowsBySource)
        keys.Set(row - 1, FSource->Text(col, FRows[size_t(row)].source, scratch));
    return keys;
}

void TStringGridModel::OwnTexts(Row& row)
{
    if (row.source < 0)
        return;
    auto own = std::make_unique<Texts>();
    QString scratch;
    // Only the columns that both the binding and the current grid have are copied. Later columns
    // stay empty, as CellView read them.
    for (int col = 0; col < FSourceCols && col < FColCount; ++col) {
        own->texts += FSource->Text(col, row.source, scratch);
        own->ends.push_back(int(own->texts.size()));
    }
    row.own = std::move(own);
    row.source = -1;
}

void TStringGridModel::SetCell(int col, int row, const QString& text)
{
    if (!Contains(col, row))
        return;
    Row& r = FRows[size_t(row)];
    OwnTexts(r);
    if (!r.own) {
        if (text.isEmpty())
            return;
        r.own = std::make_unique<Texts>();
    }
    Texts& own = *r.own;
    if (size_t(col) >= own.ends.size()) {
        if (text.isEmpty())
            return;
        own.ends.reserve(size_t(FColCount)); // once per row, not a growth step per cell
        // Missing cells up to col get zero length at the end of texts. With texts "abc", ends [3]
        // and "xy" written into cell 2, ends becomes [3, 3, 3]. The replace then gives "abcxy" and
        // ends [3, 3, 5].
        own.ends.resize(size_t(col + 1), int(own.texts.size()));
    }
    const int start = col ? own.ends[size_t(col - 1)] : 0;
    const int length = own.ends[size_t(col)] - start;
    if (QStringView(own.texts).mid(start, length) == text)
        return;
    own.texts.replace(start, length, text);
    const int delta = int(text.size()) - length;
    // Every cell from col on sits later in the same string, so each of their ends moves by the
    // length difference.
    for (size_t c = size_t(col); c < own.ends.size(); ++c)
        own.ends[c] += delta;
    MarkChanged(col, row);
}

quint32 TStringGridModel::ColorIndex(const QColor& color)
{
    if (!color.isValid())
        return 0;
    // The search starts past slot 0. The list only grows, so the indexes that rows hold stay
    // valid.
    const auto found = std::find(FColors.begin() + 1, FColors.end(), color);
    if (found != FColors.end())
        return quint32(found - FColors.begin());
    FColors.push_back(color);
    return quint32(FColors.size() - 1);
}

QColor TStringGridModel::RowColor(int row) const
{
    return Contains(0, row) ? FColors[FRows[size_t(row)].color] : QColor();
}

void TStringGridModel::SetRowColor(int row, const QColor& color)
{
    if (!Contains(0, row))
        return;
    const quint32 index = ColorIndex(color);
    if (FRows[size_t(row)].color == index)
        return;
    FRows[size_t(row)].color = index;
    // Marking columns last and 1 makes the dirty rectangle span the whole data row, so one
    // dataChanged covers every cell of it.
    MarkChanged(FColCount - 1, row);
    MarkChanged(1, row);
}

QColor TStringGridModel::RowFontColor(int row) const
{
    return Contains(0, row) ? FColors[FRows[size_t(row)].fontColor] : QColor();
}

void TStringGridModel::SetRowFontColor(int row, const QColor& color)
{
    if (!Contains(0, row))
        return;
    const quint32 index = ColorIndex(color);
    if (FRows[size_t(row)].fontColor == index)
        return;
    FRows[size_t(row)].fontColor = index;
    MarkChanged(FColCount - 1, row);
    MarkChanged(1, row);
}

void TStringGridModel::BindDataRows(std::shared_ptr<const TGridSource> source)
{
    const int count = source->RowCount();
    // The rows are resized before the new source is stored, and that shape change flushes what was
    // pending against the old rows.
    SetGridRowCount(count + 1);
    FSource = std::move(source);
    FSourceCols = FColCount;
    for (int row = 1; row < GridRowCount(); ++row) {
        FRows[size_t(row)].own.reset();
        FRows[size_t(row)].source = row - 1;
    }
    AnnounceAll();
}

void TStringGridModel::ClearDataRows()
{
    for (size_t r = 1; r < FRows.size(); ++r) {
        FRows[r].own.reset();
        FRows[r].source = -1;
    }
    FSource.reset();
    AnnounceAll();
}

void TStringGridModel::RemoveGridRow(int row)
{
    // The grid keeps at least one row, so its only row is never removed.
    if (!Contains(0, row) || GridRowCount() < 2)
        return;
    FlushChanges();
    // Removing the header row lifts row 1 into the header: model row 0 goes either way.
    const int modelRow = std::max(row - 1, 0);
    beginRemoveRows(QModelIndex(), modelRow, modelRow);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
    // The old row 1 is now the header, so every horizontal section and the corner show new texts.
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        emit CornerChanged();
    }
}

void TStringGridModel::ReorderDataRows(const std::vector<int>& order)
{
    Q_ASSERT(order.size() + 1 == FRows.size());
    std::vector<Row> sorted;
    sorted.reserve(FRows.size());
    // The header row stays first. The rows that order names are moved here, texts and binding
    // included, without copying.
    sorted.push_back(std::move(FRows[0]));
    for (int from : order)
        sorted.push_back(std::move(FRows[size_t(from)]));
    FRows.swap(sorted);
    AnnounceAll();
}

void TStringGridModel::MarkChanged(int col, int row)
{
    // The rectangle grows to the union of the writes. Writes at (2, 5) and then (4, 9) make
    // QRect(2, 5, 3, 5), so the cells between them are announced too.
    FDirty |= QRect(col, row, 1, 1);
    // Only one flush is queued per event-loop turn. It runs once control is back in the loop.
    if (!FFlushPosted) {
        FFlushPosted = true;
        QMetaObject::invokeMethod(this, &TStringGridModel::FlushChanges, Qt::QueuedConnection);
    }
}

void TStringGridModel::AnnounceAll()
{
    MarkChanged(0, 0);
    MarkChanged(FColCount - 1, GridRowCount() - 1);
    FlushChanges();
}

void TStringGridModel::FlushChanges()
{
    // The flag is cleared first, so a write made by a signal handler below queues a new flush.
    FFlushPosted = false;
    // The rectangle is clipped to the current shape, since rows or columns may have gone since the
    // writes.
    const QRect dirty = FDirty & QRect(0, 0, FColCount, GridRowCount());
    FDirty = QRect();
    if (dirty.isEmpty())
        return;
    if (dirty.top() == 0) {
        if (dirty.left() == 0)
            emit CornerChanged();
        if (dirty.right() >= 1)
            emit headerDataChanged(Qt::Horizontal, std::max(dirty.left(), 1) - 1, dirty.right() - 1);
    }
    if (dirty.bottom() >= 1) {
        // A dirty rectangle of columns 0 to 3 and rows 0 to 5 gives CornerChanged, horizontal
        // sections 0 to 2, vertical sections 0 to 4 and dataChanged from (0, 0) to (4, 2).
        const int first = std::max(dirty.top(), 1) - 1;
        if (dirty.left() == 0)
            emit headerDataChanged(Qt::Vertical, first, dirty.bottom() - 1);
        if (dirty.right() >= 1)
            emit dataChanged(
                index(first, std::max(dirty.left(), 1) - 1), index(dirty.bottom() - 1, dirty.right() - 1));
    }
}

int TStringGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : GridRowCount() - 1;
}

int TStringGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(FColCount - 1, 0);
}

QVariant TStringGridModel::data(const QModelIndex& index, int role) const
{
    if (!IsDataIndex(index))
        return QVariant();
    const Row& row = FRows[size_t(index.row() + 1)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return Cell(index.column() + 1, index.row() + 1);
    case Qt::BackgroundRole:
        // Colour index 0 means unset, so the view uses its own colours.
        return row.color ? QVariant(FColors[row.color]) : QVariant();
    case Qt::ForegroundRole:
        return row.fontColor ? QVariant(FColors[row.fontColor]) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

bool TStringGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !FEditable || !IsDataIndex(index))
        return false;
    SetCell(index.column() + 1, index.row() + 1, value.toString());
    // The change is flushed at once, so the editing view sees it now rather than at the next turn
    // of the loop.
    FlushChanges();
    return true;
}

QVariant TStringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    // Horizontal section s is grid cell (s + 1, 0) in the header row. Vertical section s is cell
    // (0, s + 1) in the fixed column.
    return orientation == Qt::Horizontal ? Cell(section + 1, 0) : Cell(0, section + 1);
}

Qt::ItemFlags TStringGridModel::flags(const QModelIndex& index) const
{
    if (!IsDataIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (FEditable)
        result |= Qt::ItemIsEditable;
    return result;
}

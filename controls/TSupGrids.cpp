/*
 * Adds sorting by a header column, a sort glyph and column-wise Left and Right keys to a string
 * grid. FSortCol and FSortAscending are shared by the click handler, Resort and the header
 * painting. Resort asks the model for one column's keys, reorders the data rows by their stable
 * order and repaints. Rows are removed or cleared only after the cell editor is hidden.
 */
#include "controls/TSupGrids.h"

#include "controls/TSortKeys.h"
#include "controls/TStringGridModel.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// The box the sort glyph takes: a 10-point symbol font's triangle cell.
constexpr int GlyphWidth = 11;
constexpr int GlyphHeight = 13;

TSupGrids::TCompareResult ToCompareResult(int order)
{
    return order > 0 ? TSupGrids::crGreater : (order < 0 ? TSupGrids::crLess : TSupGrids::crEqual);
}

} // namespace

TSupGrids::TSupGrids(QWidget* parent)
    : TStringGrid(parent)
{
    SetOptions(Options() | goRowMoving | goColMoving | goEditing | goTabs);
    SetDefaultRowHeight(20);
    SetColWidths(0, 30);
}

void TSupGrids::ClearRows()
{
    HideEditor();
    GridModel()->ClearDataRows();
}

void TSupGrids::ResetSort()
{
    FSortCol = -1;
    UpdateHeaderRow();
}

void TSupGrids::Resort()
{
    // An FSortCol of -1 means unsorted, and nothing moves.
    if (FSortCol < 0)
        return;
    // Each cell's key is made once; the comparisons then only look at the keys.
    std::vector<int> order = GridModel()->DataColumnKeys(FSortCol).StableOrder(FSortAscending);
    // Key indexes count from data row 1, so an order [2, 0, 1] becomes grid rows [3, 1, 2].
    for (int& row : order)
        ++row; // key k is data row k + 1
    GridModel()->ReorderDataRows(order);
    viewport()->update();
    UpdateHeaderRow();
    DoColumnSorted();
}

void TSupGrids::HeaderClick(int col)
{
    if (!SortEnabled)
        return;
    // Clicking the sort column again flips the direction. Another column is sorted in the
    // direction last used.
    if (col == FSortCol)
        FSortAscending = !FSortAscending;
    else
        FSortCol = col;
    Resort();
}

void TSupGrids::DoColumnSorted()
{
    emit OnColumnSorted(this);
}

TSupGrids::TCompareResult TSupGrids::CompareCells(int col, int row1, int row2) const
{
    // The two cells are compared through TSortKeys, the class Resort sorts with.
    TSortKeys keys;
    keys.Add(GridModel()->Cell(col, row1));
    keys.Add(GridModel()->Cell(col, row2));
    return ToCompareResult(keys.Compare(0, 1));
}

void TSupGrids::DeleteRow(int row)
{
    HideEditor();
    GridModel()->RemoveGridRow(row);
}

void TSupGrids::HeaderCellClicked(int col)
{
    HeaderClick(col);
}

// Drawn in the sort column only: the symbol font's button-face glyph elsewhere was meant to be
// invisible. Up for ascending, down for descending.
void TSupGrids::DrawHeaderCell(QPainter* painter, const QRect& rect, int col) const
{
    if (col != FSortCol)
        return;
    const int cellRight = rect.x() + rect.width() - 1; // the grid line is not part of the cell
    const int cellHeight = rect.height() - 1;
    // A cell at x 100 and y 0, 80 by 20, gives cellRight 179 and a glyph box at (167, 2), 11 by
    // 13, centred at (172.5, 8.5). The triangle then spans 168 to 177 across and 6 to 11 down.
    const QRectF box(
        cellRight - GlyphWidth - 1, rect.y() + (cellHeight - GlyphHeight) / 2 - 1, GlyphWidth, GlyphHeight);
    const qreal halfBase = 4.5;
    const qreal height = 5;
    const qreal midX = box.center().x();
    const qreal top = box.center().y() - height / 2;
    QPolygonF triangle;
    if (FSortAscending)
        triangle << QPointF(midX, top) << QPointF(midX + halfBase, top + height)
                 << QPointF(midX - halfBase, top + height);
    else
        triangle << QPointF(midX - halfBase, top) << QPointF(midX + halfBase, top)
                 << QPointF(midX, top + height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 255));
    painter->drawPolygon(triangle);
    painter->restore();
}

bool TSupGrids::ColumnsOverflow() const
{
    // The sum counts the fixed column and the columns from LeftCol on. Columns scrolled off to the
    // left do not matter.
    int total = ColWidths(0);
    for (int col = LeftCol(); col < ColCount(); ++col)
        total += ColWidths(col);
    return total > width();
}

int TSupGrids::EdgeColumn() const
{
    int total = ColWidths(0);
    int col = LeftCol();
    // Returns the first column from LeftCol that does not fit wholly, or ColCount() when all of
    // them fit. Width 200, column 0 at 30 and columns of 80 give 3.
    while (col < ColCount() && total + ColWidths(col) <= width())
        total += ColWidths(col++);
    return col;
}

// Left and Right move by whole columns and never into column 0, whatever the modifiers.
bool TSupGrids::HandleHorzKey(QKeyEvent* event)
{
    const bool left = event->key() == Qt::Key_Left;
    const int leftCol = LeftCol();
    // With whole rows selected there is no current column to move, so the keys only scroll.
    if (Options() & goRowSelect) {
        if (left && leftCol > 1)
            SetLeftCol(leftCol - 1);
        else if (!left && leftCol < ColCount() - 1 && ColumnsOverflow())
            SetLeftCol(leftCol + 1);
        return true;
    }
    const int col = Col();
    const int last = ColCount() - 1;
    int target = col;
    if (left) {
        if (col == leftCol && leftCol > 1)
            SetLeftCol(leftCol - 1);
        // LeftCol is read again because the line above may have scrolled.
        if (col > LeftCol() && col > 1)
            target = col - 1;
    } else {
        if (EdgeColumn() == col)
            SetLeftCol(leftCol + 1);
        // When not even the left column fits wholly, the cursor goes to it.
        if (EdgeColumn() > LeftCol() && col < last)
            target = col + 1;
        else if (col != last)
            target = LeftCol();
    }
    if (target != col) {
        SetCol(target);
        emit OnClick(event->modifiers());
    }
    // The key is consumed in every case.
    return true;
}

/*
 * Shows a table of texts addressed as (column, row) on top of a QTableView and a TStringGridModel,
 * where grid row 0 is the horizontal header, grid column 0 the vertical header and cell (0, 0) the
 * corner button, so every model index is the grid coordinate minus one. FColWidths holds the set
 * widths by grid column, index 0 being the fixed column. ApplySizes pushes them to the headers,
 * and sectionResized writes operator resizes back unless ApplySizes is running. Key and mouse
 * overrides raise the On* signals around the base handlers, and hand the view mouse events with
 * Ctrl removed.
 */
#include "controls/TStringGrid.h"

#include "controls/TGridHeader.h"
#include "controls/TStringGridModel.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <memory>

namespace {

// Every cell occupies its width or height plus one grid line.
constexpr int GridLineWidth = 1;

// The modifiers as they stand once the key event has happened.
Qt::KeyboardModifiers ModifiersAfter(const QKeyEvent* event, bool pressed)
{
    // own is the bit of the key itself when that key is a modifier. ORing or masking it gives the
    // state after the event whether or not event->modifiers() already counted the key.
    Qt::KeyboardModifier own = Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Shift:
        own = Qt::ShiftModifier;
        break;
    case Qt::Key_Control:
        own = Qt::ControlModifier;
        break;
    case Qt::Key_Alt:
        own = Qt::AltModifier;
        break;
    case Qt::Key_Meta:
        own = Qt::MetaModifier;
        break;
    default:
        return event->modifiers();
    }
    return pressed ? event->modifiers() | own : event->modifiers() & ~own;
}

// Ctrl+click marks rows for the forms; it must not toggle the view's selection.
template <class Handler> void WithoutCtrl(QMouseEvent* event, Handler handler)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        handler(event);
        return;
    }
    // The clone leaves the caller's event untouched. Its acceptance is copied back so the original
    // propagates as the view decided on the copy.
    std::unique_ptr<QMouseEvent> copy(event->clone());
    copy->setModifiers(event->modifiers() & ~Qt::ControlModifier);
    handler(copy.get());
    event->setAccepted(copy->isAccepted());
}

} // namespace

TStringGrid::TStringGrid(QWidget* parent)
    : QTableView(parent)
    , FModel(new TStringGridModel(this))
    , FHeader(new TGridHeader(this))
{
    setHorizontalHeader(FHeader);
    setModel(FModel);
    // The vertical header stands for fixed column 0: clicks on it do not select rows, and a
    // minimum of 0 lets a narrow fixed width stand.
    QHeaderView* fixedCol = verticalHeader();
    fixedCol->setSectionsClickable(false);
    fixedCol->setHighlightSections(false);
    fixedCol->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fixedCol->setMinimumSectionSize(0);
    // Per-item scrolling makes the horizontal scroll bar value a count of visible columns, which
    // LeftCol and SetLeftCol depend on.
    setHorizontalScrollMode(ScrollPerItem);
    setVerticalScrollMode(ScrollPerItem);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);

    // The corner is the view's own button, found among its direct children. The filter lets
    // eventFilter paint it and take its clicks, and every use checks FCorner for null.
    FCorner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (FCorner)
        FCorner->installEventFilter(this);
    connect(FModel, &TStringGridModel::CornerChanged, this, [this] {
        if (FCorner)
            FCorner->update();
    });
    // Header section s is grid column s + 1, and the grid line ApplySizes adds is taken off again:
    // dragging section 1 to 81 px stores 80 for grid column 2. Hidden sections are skipped so a −1
    // is kept, and FApplyingSizes keeps ApplySizes's own resizes from writing back.
    connect(FHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!FApplyingSizes && size_t(section + 1) < FColWidths.size() && !FHeader->isSectionHidden(section))
            FColWidths[size_t(section + 1)] = size - GridLineWidth;
    });
    // When the first rows or columns arrive in a grid with no current cell, cell (1, 1) becomes
    // current.
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TStringGrid::EnsureCurrentCell);
    connect(FModel, &QAbstractItemModel::columnsInserted, this, &TStringGrid::EnsureCurrentCell);

    // The widths are filled before the counts are set because ApplySizes indexes FColWidths for
    // every column up to ColCount.
    FColWidths.assign(5, FDefaultColWidth);
    FModel->SetGridColCount(5);
    FModel->SetGridRowCount(5);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    SetDefaultRowHeight(FDefaultRowHeight);
    ApplySizes();
}

TStringGrid::~TStringGrid() = default;

QString TStringGrid::Cells(int col, int row) const
{
    return FModel->Cell(col, row);
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    FModel->SetCell(col, row, text);
}

void TStringGrid::BindRows(std::shared_ptr<const TGridSource> source)
{
    HideEditor();
    FModel->BindDataRows(std::move(source));
}

int TStringGrid::RowCount() const
{
    return FModel->GridRowCount();
}

void TStringGrid::SetRowCount(int count)
{
    FModel->SetGridRowCount(count);
}

int TStringGrid::ColCount() const
{
    return FModel->GridColCount();
}

void TStringGrid::SetColCount(int count)
{
    // At least one entry is kept so FColWidths[0] exists for ApplySizes. Added columns get the
    // default width, and widths of dropped columns are lost.
    FColWidths.resize(size_t(std::max(count, 1)), FDefaultColWidth);
    FModel->SetGridColCount(count);
    ApplySizes();
}

int TStringGrid::ColWidths(int col) const
{
    // A column outside the grid reads as width 0.
    return col >= 0 && col < ColCount() ? FColWidths[size_t(col)] : 0;
}

void TStringGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= ColCount())
        return;
    FColWidths[size_t(col)] = width;
    ApplySizes();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    FDefaultColWidth = width;
    FColWidths.assign(size_t(ColCount()), width);
    // Clamped at 0 so a default of −1 gives no negative section size.
    FHeader->setDefaultSectionSize(std::max(width, 0) + GridLineWidth);
    ApplySizes();
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    FDefaultRowHeight = height;
    verticalHeader()->setDefaultSectionSize(height + GridLineWidth);
    // The header row takes the data row height, grid line included.
    FHeader->setFixedHeight(height + GridLineWidth);
}

void TStringGrid::ApplySizes()
{
    FApplyingSizes = true;
    // A negative fixed width hides the vertical header, and with it column 0.
    const int fixedWidth = FColWidths[0];
    verticalHeader()->setVisible(fixedWidth >= 0);
    if (fixedWidth >= 0)
        verticalHeader()->setFixedWidth(fixedWidth + GridLineWidth);
    for (int col = 1; col < ColCount(); ++col) {
        const int width = FColWidths[size_t(col)];
        FHeader->setSectionHidden(col - 1, width < 0);
        if (width >= 0)
            FHeader->resizeSection(col - 1, width + GridLineWidth);
    }
    FApplyingSizes = false;
}

int TStringGrid::Row() const
{
    const QModelIndex current = currentIndex();
    // Model row r is grid row r + 1; with no current cell the answer is row 1.
    return current.isValid() ? current.row() + 1 : 1;
}

void TStringGrid::SetRow(int row)
{
    SetCurrentCell(Col(), row);
}

int TStringGrid::Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() + 1 : 1;
}

void TStringGrid::SetCol(int col)
{
    SetCurrentCell(col, Row());
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    // Grid coordinates minus one; row 0, column 0 and cells outside the grid make an invalid index
    // and are ignored.
    const QModelIndex target = FModel->index(row - 1, col - 1);
    if (target.isValid())
        setCurrentIndex(target);
}

void TStringGrid::EnsureCurrentCell()
{
    if (!currentIndex().isValid())
        SetCurrentCell(1, 1);
}

int TStringGrid::SelectionTop() const
{
    const QItemSelection selection = selectionModel()->selection();
    // With no selection the current row stands in; otherwise the smallest top of all ranges, as a
    // grid row.
    if (selection.isEmpty())
        return Row();
    int top = selection.first().top();
    for (const QItemSelectionRange& range : selection)
        top = std::min(top, range.top());
    return top + 1;
}

int TStringGrid::SelectionBottom() const
{
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return Row();
    int bottom = selection.first().bottom();
    for (const QItemSelectionRange& range : selection)
        bottom = std::max(bottom, range.bottom());
    return bottom + 1;
}

// The scroll bar counts the columns in view from the left, hidden ones left out.
int TStringGrid::LeftCol() const
{
    // Example: value 2 with section 1 hidden skips sections 0 and 2 and returns grid column 4, the
    // third visible section.
    int steps = horizontalScrollBar()->value();
    for (int section = 0; section < FModel->columnCount(); ++section) {
        if (!FHeader->isSectionHidden(section) && steps-- == 0)
            return section + 1;
    }
    return 1;
}

void TStringGrid::SetLeftCol(int col)
{
    int steps = 0;
    // Counts the visible sections left of grid column col, the inverse of LeftCol.
    for (int section = 0; section < col - 1 && section < FModel->columnCount(); ++section) {
        if (!FHeader->isSectionHidden(section))
            ++steps;
    }
    horizontalScrollBar()->setValue(steps);
}

QColor TStringGrid::RowColor(int row) const
{
    const QColor color = FModel->RowColor(row);
    // The model gives an invalid colour for a row never set.
    return color.isValid() ? color : palette().color(QPalette::Base);
}

void TStringGrid::SetRowColor(int row, const QColor& color)
{
    FModel->SetRowColor(row, color);
}

QColor TStringGrid::RowFontColor(int row) const
{
    const QColor color = FModel->RowFontColor(row);
    return color.isValid() ? color : palette().color(QPalette::Text);
}

void TStringGrid::SetRowFontColor(int row, const QColor& color)
{
    FModel->SetRowFontColor(row, color);
}

void TStringGrid::SetOptions(GridOptions options)
{
    FOptions = options;
    // One switch covers both inner line options, so either one shows all grid lines.
    setShowGrid(options & (goVertLine | goHorzLine));
    setSelectionBehavior(options & goRowSelect ? SelectRows : SelectItems);
    setSelectionMode(options & goRangeSelect ? ContiguousSelection : SingleSelection);
    FHeader->setSectionResizeMode(options & goColSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(
        options & goRowSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    setTabKeyNavigation(options & goTabs);
    FModel->SetEditable(options & goEditing);
    // AnyKeyPressed starts the editor when the operator types into a cell.
    setEditTriggers(options & goEditing ? DoubleClicked | EditKeyPressed | AnyKeyPressed : NoEditTriggers);
    // Setting the current index again reselects it under the selection behaviour just set.
    if (currentIndex().isValid())
        setCurrentIndex(currentIndex());
}

void TStringGrid::HideEditor()
{
    // Only an open editor needs closing; commitData comes first so the typed text reaches the
    // model before the editor goes.
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TStringGrid::UpdateHeaderRow()
{
    FHeader->viewport()->update();
    if (FCorner)
        FCorner->update();
}

// The default hooks do nothing; subclasses override them.
void TStringGrid::DrawHeaderCell(QPainter*, const QRect&, int) const { }

void TStringGrid::HeaderCellClicked(int) { }

bool TStringGrid::HandleHorzKey(QKeyEvent*)
{
    return false;
}

void TStringGrid::PaintCorner()
{
    // The corner is drawn as a single header section with the text of cell (0, 0). save and
    // restore hand DrawHeaderCell the painter as it was before the style drew.
    QPainter painter(FCorner);
    QStyleOptionHeader option;
    option.initFrom(FCorner);
    option.rect = FCorner->rect();
    option.orientation = Qt::Horizontal;
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    option.text = Cells(0, 0);
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    painter.save();
    FCorner->style()->drawControl(QStyle::CE_Header, &option, &painter, FCorner);
    painter.restore();
    DrawHeaderCell(&painter, option.rect, 0);
}

// The corner is cell (0, 0): it shows its text and is a header cell to click, not "select all".
bool TStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Every object other than the corner goes to the view's own filter.
    if (watched != FCorner)
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        PaintCorner();
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A left release inside the button is a click on header cell 0. Returning true for press,
        // double click and release keeps the button from reaching the view's select-all.
        if (mouse->button() == Qt::LeftButton && FCorner->rect().contains(mouse->position().toPoint()))
            HeaderCellClicked(0);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    // Left and Right go to HandleHorzKey before any signal; when it handles them, no OnKeyDown is
    // raised.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && HandleHorzKey(event)) {
        event->accept();
        return;
    }
    int key = event->key();
    // key is passed by reference: a handler that sets it to 0 keeps the event from the grid.
    emit OnKeyDown(key, ModifiersAfter(event, true));
    if (key == 0) {
        event->accept();
        return;
    }
    if (!event->text().isEmpty()) {
        // Only the first character of the event's text is offered to OnKeyPress.
        QChar ch = event->text().front();
        emit OnKeyPress(ch);
        if (ch.isNull()) {
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::SelectAll)) {
        event->accept(); // a string grid selects by mouse and Shift+arrows only
        return;
    }
    // The current cell is remembered so a key that moves it raises OnClick with that key's
    // modifiers.
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    EmitClickIfMoved(before, event->modifiers());
}

void TStringGrid::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat()) {
        int key = event->key();
        emit OnKeyUp(key, ModifiersAfter(event, false));
    }
    QTableView::keyReleaseEvent(event);
}

void TStringGrid::EmitClickIfMoved(const QModelIndex& before, Qt::KeyboardModifiers shift)
{
    if (currentIndex() != before)
        emit OnClick(shift);
}

void TStringGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Remembers whether the press landed on a cell, so only such a press and its release raise
    // OnClick. Other buttons never reach the view.
    FSelecting = indexAt(event->position().toPoint()).isValid();
    WithoutCtrl(event, [this](QMouseEvent* e) { QTableView::mousePressEvent(e); });
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event)
{
    WithoutCtrl(event, [this](QMouseEvent* e) { QTableView::mouseMoveEvent(e); });
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    WithoutCtrl(event, [this](QMouseEvent* e) { QTableView::mouseReleaseEvent(e); });
    if (FSelecting) {
        FSelecting = false;
        // The modifiers come from this release, not from the press.
        emit OnClick(event->modifiers());
    }
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    WithoutCtrl(event, [this](QMouseEvent* e) { QTableView::mouseDoubleClickEvent(e); });
    // Raised after the view has handled the double click, which may have opened the editor.
    emit OnDblClick();
}

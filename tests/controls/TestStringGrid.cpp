/*
 * Exercises TStringGrid and TSupGrids through their cell API and through the Qt model they expose.
 * Grid row 0 and column 0 serve as header data, so grid cell (col, row) is model index (row - 1,
 * col - 1). The tests cover bounds, resizing that discards data, rows bound to a TGridSource and
 * sorted, batched dataChanged, column widths, row colours, selection, and the click and key
 * signals. Tests that click show the widget and wait for it to be exposed, because they send real
 * mouse events at cell centres.
 */
#include "controls/TGridSource.h"
#include "controls/TSupGrids.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Subtracts the header row and the fixed column, so grid cell (2, 3) is model index (2, 1).
QPoint CellCenter(TStringGrid& grid, int col, int row)
{
    const QModelIndex index = grid.model()->index(row - 1, col - 1);
    return grid.visualRect(index).center();
}

// Counts emissions of a signal whose key argument is a reference (QSignalSpy cannot hold it).
struct KeyLog {
    QList<QPair<int, Qt::KeyboardModifiers>> events;
    void Attach(TStringGrid& grid, bool down)
    {
        // The lambda takes int& to match the signal, which passes the key by reference so that
        // handlers can change it. The key's value is recorded at emission. Using the grid as
        // context ties each connection to the grid's lifetime.
        auto record = [this](int& key, Qt::KeyboardModifiers shift) { events.append({ key, shift }); };
        if (down)
            QObject::connect(&grid, &TStringGrid::OnKeyDown, &grid, record);
        else
            QObject::connect(&grid, &TStringGrid::OnKeyUp, &grid, record);
    }
};

// Rows of texts "c<col>r<row>" for columns 0 to 3; odd columns are made in scratch, as a source
// makes a text it does not hold.
class RowsSource : public TGridSource {
public:
    explicit RowsSource(int rows)
    {
        for (int row = 0; row < rows; ++row) {
            QStringList cells;
            for (int col = 0; col < 4; ++col)
                cells.append(u"c%1r%2"_s.arg(col).arg(row));
            FRows.append(cells);
        }
    }
    int RowCount() const override { return int(FRows.size()); }
    // Even columns return a view of the stored string. Odd columns copy into scratch and return a
    // view of it, so the caller must use the text before reusing scratch. Columns 4 and up return
    // an empty view.
    QStringView Text(int col, int row, QString& scratch) const override
    {
        if (col >= 4)
            return {};
        if (col % 2 == 0)
            return FRows[row][col];
        scratch = FRows[row][col];
        return scratch;
    }

private:
    QList<QStringList> FRows;
};

// Rows of given texts in column 0, and their row numbers in column 1.
class LetterSource : public TGridSource {
public:
    explicit LetterSource(QStringList letters)
        : FLetters(std::move(letters))
    {
    }
    int RowCount() const override { return int(FLetters.size()); }
    // Column 1 gives the row number through scratch; columns above 1 give an empty view even
    // though scratch was filled.
    QStringView Text(int col, int row, QString& scratch) const override
    {
        if (col == 0)
            return FLetters[row];
        scratch = QString::number(row);
        return col == 1 ? QStringView(scratch) : QStringView();
    }

private:
    QStringList FLetters;
};

// Collects data rows 1 to RowCount() - 1 and skips header row 0.
QStringList Column(const TStringGrid& grid, int col)
{
    QStringList texts;
    for (int row = 1; row < grid.RowCount(); ++row)
        texts.append(grid.Cells(col, row));
    return texts;
}

} // namespace

// The string-grid layer: addressing, counts, widths, colours, selection and events.
class TestStringGrid : public QObject {
    Q_OBJECT

private slots:
    void modelStaysConsistent();
    void headerRowAndFixedColumn();
    void outsideCellsReadEmptyAndIgnoreWrites();
    void droppedRowsComeBackEmpty();
    void boundRows();
    void boundRowOwnsTextsOnceWritten();
    void boundColumnsDroppedComeBackEmpty();
    void sortedBoundRowsKeepTheGridsOrderOfEquals();
    void clearedRowsLetGoOfTheSource();
    void fillIsAnnouncedOnce();
    void columnWidths();
    void rowColours();
    void rangeSelection();
    void clickEvents();
    void ctrlClickSelectsOnlyTheRow();
    void clickCarriesItsOwnModifiers_data();
    void clickCarriesItsOwnModifiers();
    void keyEventModifiers_data();
    void keyEventModifiers();
    void keyHandlersCanSwallow();
    void noTypeAheadNorSelectAll();
    void editingHidesEditorOnClear();
};

void TestStringGrid::modelStaysConsistent()
{
    TSupGrids grid;
    // The tester checks model invariants after every change and reports any breach as a QtTest
    // failure.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    grid.SetColCount(4);
    grid.SetRowCount(50);
    for (int row = 0; row < 50; ++row) {
        for (int col = 0; col < 4; ++col)
            grid.SetCells(col, row, QString::number((row * 7 + col) % 13));
        grid.SetRowColor(row, row % 2 ? Qt::cyan : Qt::white);
        grid.SetRowFontColor(row, Qt::darkGreen);
    }
    // Runs the event loop so that the cell changes, which are announced later rather than at once,
    // reach the tester.
    QCoreApplication::processEvents();
    grid.HeaderClick(2);
    // Deleting rows, clearing, and shrinking and regrowing both dimensions drive the model's row
    // and column removal and insertion paths.
    grid.DeleteRow(3);
    grid.DeleteRow(0);
    grid.ClearRows();
    grid.SetRowCount(10);
    grid.SetColCount(2);
    grid.SetCells(1, 5, u"x"_s);
    grid.SetColCount(6);
    grid.SetRowCount(1);
    grid.SetRowCount(3);
    QCoreApplication::processEvents();
}

void TestStringGrid::headerRowAndFixedColumn()
{
    TStringGrid grid;
    grid.SetCells(0, 0, u"No"_s);
    grid.SetCells(1, 0, u"Name"_s);
    grid.SetCells(0, 2, u"2"_s);
    grid.SetCells(1, 2, u"Tea"_s);
    QAbstractItemModel* model = grid.model();

    // The model leaves out the header row and the fixed column, so both of its counts are one less
    // than the grid's.
    QCOMPARE(model->rowCount(), grid.RowCount() - 1);
    QCOMPARE(model->columnCount(), grid.ColCount() - 1);
    // Horizontal section 0 shows the row-0 text of grid column 1, and vertical section 1 shows the
    // column-0 text of grid row 2.
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString(u"Name"_s));
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QString(u"2"_s));
    QCOMPARE(model->index(1, 0).data().toString(), QString(u"Tea"_s));
    // Cells still reaches corner cell (0, 0), which the model does not show.
    QCOMPARE(grid.Cells(0, 0), QString(u"No"_s));
}

void TestStringGrid::outsideCellsReadEmptyAndIgnoreWrites()
{
    TStringGrid grid;
    grid.SetCells(5, 1, u"beyond"_s);
    grid.SetCells(-1, 1, u"before"_s);
    grid.SetCells(1, 5, u"below"_s);
    QVERIFY(grid.Cells(5, 1).isEmpty());
    QVERIFY(grid.Cells(-1, 1).isEmpty());
    // Growing the grid afterwards shows that the writes outside it were dropped rather than kept
    // in reserve.
    grid.SetColCount(6);
    grid.SetRowCount(6);
    QVERIFY(grid.Cells(5, 1).isEmpty());
    QVERIFY(grid.Cells(1, 5).isEmpty());
}

void TestStringGrid::droppedRowsComeBackEmpty()
{
    TStringGrid grid;
    grid.SetCells(4, 4, u"last"_s);
    grid.SetRowColor(4, Qt::red);
    // Shrinking discards the texts and colours beyond the new size, so the regrown cell is empty
    // and its row falls back to the palette's Base colour.
    grid.SetRowCount(2);
    grid.SetColCount(2);
    grid.SetRowCount(5);
    grid.SetColCount(5);
    QVERIFY(grid.Cells(4, 4).isEmpty());
    QCOMPARE(grid.RowColor(4), grid.palette().color(QPalette::Base));
}

void TestStringGrid::boundRows()
{
    TSupGrids grid;
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.SetColCount(4);
    grid.SetCells(1, 0, u"Name"_s);
    grid.SetRowCount(9);
    grid.SetRowColor(2, Qt::red);
    grid.SetCells(3, 7, u"old"_s);
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    // Binding replaces the data rows with the source's three rows while keeping header row 0, so
    // RowCount becomes 3 + 1 = 4 and the earlier 9-row contents go.
    grid.BindRows(std::make_shared<RowsSource>(3));

    QCOMPARE(grid.RowCount(), 4);
    QCOMPARE(grid.Cells(1, 0), u"Name"_s);
    QCOMPARE(grid.Cells(0, 1), u"c0r0"_s);
    QCOMPARE(grid.Cells(1, 3), u"c1r2"_s);
    QCOMPARE(grid.model()->index(1, 2).data().toString(), u"c3r1"_s);
    // A bound row's vertical header shows its column-0 text from the source.
    QCOMPARE(grid.model()->headerData(2, Qt::Vertical).toString(), u"c0r2"_s);
    QCOMPARE(grid.RowColor(2), QColor(Qt::red)); // colours stay with the row numbers
    QVERIFY(!changed.isEmpty());
    // Growing again brings back empty rows, which shows that the text "old" at (3, 7) was
    // discarded by the binding.
    grid.SetRowCount(9);
    QVERIFY(grid.Cells(3, 7).isEmpty());

    // Shrinks back to the three bound rows before sorting.
    grid.SetRowCount(4);
    grid.HeaderClick(1); // descending
    // After a descending sort on column 1, grid row 1 holds source row 2.
    QCOMPARE(grid.Cells(1, 1), u"c1r2"_s);
    QCOMPARE(grid.Cells(0, 1), u"c0r2"_s);
    QCOMPARE(grid.Cells(2, 3), u"c2r0"_s);
}

void TestStringGrid::boundRowOwnsTextsOnceWritten()
{
    TSupGrids grid;
    grid.SetColCount(5);
    grid.BindRows(std::make_shared<RowsSource>(3));
    // Writing into a bound row makes the row keep its own texts. Its other columns still read the
    // source's text, and a column the source lacks (4) keeps the written value.
    grid.SetCells(2, 2, u"new"_s);
    grid.SetCells(4, 3, u"beyond the source"_s);
    QCOMPARE(grid.Cells(2, 2), u"new"_s);
    QCOMPARE(grid.Cells(1, 2), u"c1r1"_s);
    QCOMPARE(grid.Cells(3, 2), u"c3r1"_s);
    QCOMPARE(grid.Cells(4, 3), u"beyond the source"_s);
    QCOMPARE(grid.Cells(3, 3), u"c3r2"_s);
    QCOMPARE(grid.Cells(2, 1), u"c2r0"_s);

    grid.BindRows(std::make_shared<RowsSource>(3)); // a new binding replaces written texts
    QCOMPARE(grid.Cells(2, 2), u"c2r1"_s);
    QVERIFY(grid.Cells(4, 3).isEmpty());
}

void TestStringGrid::boundColumnsDroppedComeBackEmpty()
{
    TStringGrid grid;
    grid.SetColCount(4);
    grid.BindRows(std::make_shared<RowsSource>(2));
    // Narrowing drops columns 2 and 3 of the bound rows; widening again leaves them empty, even
    // though the source still provides them.
    grid.SetColCount(2);
    grid.SetColCount(4);
    QCOMPARE(grid.Cells(1, 1), u"c1r0"_s);
    QVERIFY(grid.Cells(2, 1).isEmpty());
    QVERIFY(grid.Cells(3, 2).isEmpty());
    grid.SetCells(1, 2, u"x"_s); // a row that takes its texts keeps the dropped ones empty too
    QVERIFY(grid.Cells(2, 2).isEmpty());
    QCOMPARE(grid.Cells(0, 2), u"c0r1"_s);
}

// Keys are read in the source's order, but equal ones must keep the order the grid shows.
void TestStringGrid::sortedBoundRowsKeepTheGridsOrderOfEquals()
{
    TSupGrids grid;
    grid.SetColCount(2);
    // Column 0 holds the letters b, a, b, a, c, and column 1 holds each row's source index.
    grid.BindRows(std::make_shared<LetterSource>(QStringList { u"b"_s, u"a"_s, u"b"_s, u"a"_s, u"c"_s }));
    grid.HeaderClick(1); // descending: source rows 4, 3, 2, 1, 0
    QCOMPARE(Column(grid, 1), (QStringList { u"4"_s, u"3"_s, u"2"_s, u"1"_s, u"0"_s }));
    // Grid row 2 shows source row 3. Writing the text it already shows turns it into a row that
    // keeps its own texts.
    grid.SetCells(1, 2, u"3"_s); // a row holding its own texts among bound ones

    // The expected lists show that the first click on a column sorts descending: c(4), then b(2)
    // before b(0), then a(3) before a(1). The equal b's and a's keep the order the grid showed, 4
    // 3 2 1 0.
    grid.HeaderClick(0);
    QCOMPARE(Column(grid, 1), (QStringList { u"4"_s, u"2"_s, u"0"_s, u"3"_s, u"1"_s }));
    grid.HeaderClick(0); // ascending
    // Ascending keeps ties in the order just shown: a(3) before a(1), and b(2) before b(0).
    QCOMPARE(Column(grid, 1), (QStringList { u"3"_s, u"1"_s, u"2"_s, u"0"_s, u"4"_s }));
}

void TestStringGrid::clearedRowsLetGoOfTheSource()
{
    TSupGrids grid;
    grid.SetColCount(4);
    auto source = std::make_shared<RowsSource>(3);
    // The weak pointer reveals whether the grid still holds the source after ClearRows.
    const std::weak_ptr<RowsSource> watch = source;
    grid.BindRows(std::move(source));
    grid.SetRowColor(1, Qt::cyan);
    // ClearRows releases the source and empties the texts, but keeps the row count and the row
    // colours.
    grid.ClearRows();
    QVERIFY(watch.expired());
    QCOMPARE(grid.RowCount(), 4);
    QVERIFY(grid.Cells(0, 1).isEmpty());
    QCOMPARE(grid.RowColor(1), QColor(Qt::cyan));
}

void TestStringGrid::fillIsAnnouncedOnce()
{
    TStringGrid grid;
    grid.SetColCount(11);
    grid.SetRowCount(1001);
    // The spy starts after sizing, so it records only the cell writes.
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    for (int row = 1; row <= 1000; ++row) {
        for (int col = 1; col <= 10; ++col)
            grid.SetCells(col, row, u"x"_s);
    }
    // Writes emit nothing at once. After the event loop runs, one dataChanged covers their
    // bounding rectangle, model (0, 0) to (999, 9), which is grid cells (1, 1) to (10, 1000).
    QCOMPARE(changed.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>(), grid.model()->index(0, 0));
    QCOMPARE(changed[0][1].value<QModelIndex>(), grid.model()->index(999, 9));
}

void TestStringGrid::columnWidths()
{
    TStringGrid grid;
    grid.SetColCount(4);
    // A width of -1 hides a column: grid column 2 is header section 1, and hiding the fixed column
    // 0 hides the vertical header.
    grid.SetColWidths(2, -1);
    grid.SetColWidths(0, -1);
    QCOMPARE(grid.ColWidths(2), -1);
    QVERIFY(grid.horizontalHeader()->isSectionHidden(1));
    QVERIFY(grid.verticalHeader()->isHidden());

    grid.SetDefaultColWidth(80); // every column, the fixed one too, takes the default
    QCOMPARE(grid.ColWidths(0), 80);
    QCOMPARE(grid.ColWidths(2), 80);
    QVERIFY(!grid.horizontalHeader()->isSectionHidden(1));
    QVERIFY(!grid.verticalHeader()->isHidden());

    grid.SetColWidths(1, 48);
    // A section resized to 101 reads back through ColWidths as 100.
    grid.horizontalHeader()->resizeSection(2, 101); // as a drag on the handle does
    QCOMPARE(grid.ColWidths(1), 48);
    QCOMPARE(grid.ColWidths(3), 100);
}

void TestStringGrid::rowColours()
{
    TStringGrid grid;
    // Rows without a colour of their own report the palette's Base and Text colours.
    QCOMPARE(grid.RowColor(1), grid.palette().color(QPalette::Base));
    QCOMPARE(grid.RowFontColor(1), grid.palette().color(QPalette::Text));
    const QColor teal(0, 128, 128);
    const QColor green(0, 150, 0);
    grid.SetRowColor(2, teal);
    grid.SetRowFontColor(2, green);
    QCOMPARE(grid.RowColor(2), teal);
    QCOMPARE(grid.RowFontColor(2), green);
    // Model index (1, 3) is grid row 2, column 4; row colours reach the view through the
    // background and foreground roles.
    const QModelIndex cell = grid.model()->index(1, 3);
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), teal);
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), green);
}

void TestStringGrid::rangeSelection()
{
    TStringGrid grid;
    grid.SetOptions(grid.Options() | TStringGrid::goRowSelect);
    grid.SetRowCount(10);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // A click on grid cell (2, 3) makes row 3 current; the Shift+click on row 6 then extends the
    // selection over rows 3 to 6.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(grid, 2, 3));
    QCOMPARE(grid.Row(), 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(grid, 1, 6));
    QCOMPARE(grid.SelectionTop(), 3);
    QCOMPARE(grid.SelectionBottom(), 6);
    QCOMPARE(grid.Row(), 6);

    // Setting the row from code collapses the selection onto that row.
    grid.SetRow(2);
    QCOMPARE(grid.SelectionTop(), 2);
    QCOMPARE(grid.SelectionBottom(), 2);

    // Once goRangeSelect is removed (the earlier Shift+click shows it was on), Shift+click selects
    // only the clicked row.
    grid.SetOptions(grid.Options() & ~TStringGrid::goRangeSelect);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(grid, 1, 5));
    QCOMPARE(grid.SelectionTop(), 5);
    QCOMPARE(grid.SelectionBottom(), 5);
}

void TestStringGrid::clickEvents()
{
    TStringGrid grid;
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy click(&grid, &TStringGrid::OnClick);
    QSignalSpy dblClick(&grid, &TStringGrid::OnDblClick);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(grid, 2, 2));
    QCOMPARE(click.count(), 1);
    // Clicking the cell that is already current still emits OnClick.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(grid, 2, 2)); // same cell again
    QCOMPARE(click.count(), 2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(grid, 2, 3));
    QCOMPARE(dblClick.count(), 1);
    QCOMPARE(grid.Row(), 3);

    grid.SetRow(4); // set by the program: no click
    // A right click neither moves the current row nor counts as a click.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, CellCenter(grid, 1, 1));
    QCOMPARE(grid.Row(), 4);
    const int clicks = int(click.count());
    // Moving by keyboard emits OnClick; pressing a modifier key on its own does not.
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(grid.Row(), 3);
    QCOMPARE(click.count(), clicks + 1);
    QTest::keyClick(&grid, Qt::Key_Shift);
    QCOMPARE(click.count(), clicks + 1);
}

void TestStringGrid::ctrlClickSelectsOnlyTheRow()
{
    TStringGrid grid;
    grid.SetOptions(grid.Options() | TStringGrid::goRowSelect);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy click(&grid, &TStringGrid::OnClick);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCenter(grid, 1, 2));
    // Ctrl+click does not add to the selection: the selection collapses to row 4, and each click
    // emits OnClick.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(grid, 1, 4));
    QCOMPARE(grid.Row(), 4);
    QCOMPARE(grid.SelectionTop(), 4);
    QCOMPARE(grid.SelectionBottom(), 4);
    QCOMPARE(click.count(), 2);
    // A second Ctrl+click on the same row keeps it selected (the forms toggle their mark on it).
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCenter(grid, 1, 4));
    QCOMPARE(grid.SelectionTop(), 4);
    QCOMPARE(click.count(), 3);
}

void TestStringGrid::clickCarriesItsOwnModifiers_data()
{
    QTest::addColumn<bool>("ctrlWentDown"); // earlier, its release going to another window
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("plain click") << false << false << int(Qt::NoModifier);
    QTest::newRow("ctrl+click") << false << false << int(Qt::ControlModifier);
    QTest::newRow("plain click after a lost ctrl release") << true << false << int(Qt::NoModifier);
    QTest::newRow("down key after a lost ctrl release") << true << true << int(Qt::NoModifier);
    QTest::newRow("ctrl+down") << false << true << int(Qt::ControlModifier);
}

void TestStringGrid::clickCarriesItsOwnModifiers()
{
    QFETCH(bool, ctrlWentDown);
    QFETCH(bool, byKey);
    QFETCH(int, modifiers);
    TStringGrid grid;
    grid.SetOptions(grid.Options() | TStringGrid::goRowSelect);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy click(&grid, &TStringGrid::OnClick);
    // Ctrl is pressed and never released, so OnClick's modifiers must come from the click or key
    // event itself rather than from the tracked key state.
    if (ctrlWentDown)
        QTest::keyPress(&grid, Qt::Key_Control, Qt::ControlModifier);
    const auto shift = Qt::KeyboardModifiers(modifiers);
    if (byKey)
        QTest::keyClick(&grid, Qt::Key_Down, shift);
    else
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, shift, CellCenter(grid, 1, 3));
    QCOMPARE(click.count(), 1);
    // The first argument of the first emission carries the modifiers.
    QCOMPARE(click.first().first().value<Qt::KeyboardModifiers>(), shift);
}

void TestStringGrid::keyEventModifiers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("heldBefore");
    QTest::addColumn<int>("downShift");
    QTest::addColumn<int>("upShift");

    QTest::newRow("Ctrl alone: held after press, gone after release")
        << int(Qt::Key_Control) << int(Qt::NoModifier) << int(Qt::ControlModifier) << int(Qt::NoModifier);
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::NoModifier) << int(Qt::ShiftModifier)
                                 << int(Qt::NoModifier);
    QTest::newRow("Ctrl released while Shift held")
        << int(Qt::Key_Control) << int(Qt::ShiftModifier) << int(Qt::ShiftModifier | Qt::ControlModifier)
        << int(Qt::ShiftModifier);
    QTest::newRow("letter with Ctrl")
        << int(Qt::Key_C) << int(Qt::ControlModifier) << int(Qt::ControlModifier) << int(Qt::ControlModifier);
}

void TestStringGrid::keyEventModifiers()
{
    QFETCH(int, key);
    QFETCH(int, heldBefore);
    QFETCH(int, downShift);
    QFETCH(int, upShift);

    TStringGrid grid;
    KeyLog down;
    KeyLog up;
    down.Attach(grid, true);
    up.Attach(grid, false);

    // As the platform reports a modifier key: its own bit not yet set on press, still set on release.
    const auto mods = Qt::KeyboardModifiers(heldBefore);
    const Qt::KeyboardModifier own = key == Qt::Key_Control ? Qt::ControlModifier
        : key == Qt::Key_Shift                              ? Qt::ShiftModifier
                                                            : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QKeyEvent release(QEvent::KeyRelease, key, mods | own);
    QCoreApplication::sendEvent(&grid, &press);
    QCoreApplication::sendEvent(&grid, &release);

    // OnKeyDown reports the held modifiers with the pressed key's own bit added, and OnKeyUp
    // reports them without it. For example, Ctrl released while Shift is held gives Shift|Ctrl on
    // down and Shift on up.
    QCOMPARE(down.events.size(), 1);
    QCOMPARE(down.events[0].first, key);
    QCOMPARE(int(down.events[0].second), downShift);
    QCOMPARE(up.events.size(), 1);
    QCOMPARE(int(up.events[0].second), upShift);
}

void TestStringGrid::keyHandlersCanSwallow()
{
    TStringGrid grid;
    grid.SetRowCount(10);
    int pressed = 0;
    // Setting the character to a null QChar swallows the key press.
    QObject::connect(&grid, &TStringGrid::OnKeyPress, &grid, [&pressed](QChar& ch) {
        if (ch == QChar(u'\r')) {
            ++pressed;
            ch = QChar();
        }
    });
    // Setting the key to 0 swallows the key before the grid acts on it.
    QObject::connect(&grid, &TStringGrid::OnKeyDown, &grid, [](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_PageDown)
            key = 0;
    });

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(&grid, &enter);
    QCOMPARE(pressed, 1);
    QVERIFY(enter.isAccepted()); // a swallowed Enter does not reach the dialog's default button

    QTest::keyClick(&grid, Qt::Key_PageDown);
    // The swallowed PageDown leaves the current row at 1, while Down still moves it to 2.
    QCOMPARE(grid.Row(), 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.Row(), 2);
}

void TestStringGrid::noTypeAheadNorSelectAll()
{
    TStringGrid grid;
    grid.SetRowCount(6);
    // Column 1 of rows 1 to 5 holds 'b' to 'f', so typing D would jump to row 3 if the grid
    // searched by typed text.
    for (int row = 1; row < 6; ++row)
        grid.SetCells(1, row, QString(QChar(u'a' + row)));
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy click(&grid, &TStringGrid::OnClick);

    QTest::keyClick(&grid, Qt::Key_D);
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);

    // The current row and the selection stay on row 1 and no click is emitted, so neither the
    // letter nor Ctrl+A had any effect.
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(grid.SelectionBottom(), 1);
    QCOMPARE(click.count(), 0);
}

void TestStringGrid::editingHidesEditorOnClear()
{
    TSupGrids grid; // editing is on by default
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.SetCells(1, 1, u"old"_s);
    grid.SetRow(1);
    grid.SetCol(1);
    // F2 opens an editor as the index widget of the current cell.
    QTest::keyClick(&grid, Qt::Key_F2);
    QVERIFY(grid.indexWidget(grid.currentIndex()));

    // ClearRows must close the open editor as well as empty the cell.
    grid.ClearRows();
    QVERIFY(!grid.indexWidget(grid.currentIndex()));
    QVERIFY(grid.Cells(1, 1).isEmpty());
}

QTEST_MAIN(TestStringGrid)
#include "TestStringGrid.moc"

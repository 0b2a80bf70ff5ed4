/*
 * Tests TDragSource on a plain QTableView over a 10-by-2 QStandardItemModel. init builds and shows
 * a fresh view before each data row, and cleanup destroys it. Each gesture selects rows 2 to 4,
 * presses on a row, optionally moves one row down, and releases. It then checks how many times
 * OnDragRequested fired and which rows remain selected. The rows column picks between
 * TDragSource::Rows::Selected and Rows::Any.
 */
#include "ui/main/TDragSource.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

// A drag starts only where the brief asks for one; every other press and move stays the view's.
class TestDragSource : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { view.reset(); }
    void gestures_data();
    void gestures();

private:
    // The centre of the row's first cell.
    QPoint RowPoint(int row) const { return view->visualRect(model.index(row, 0)).center(); }

    QStandardItemModel model { 10, 2 };
    std::unique_ptr<QTableView> view;
};

void TestDragSource::init()
{
    view = std::make_unique<QTableView>();
    view->setModel(&model);
    // Whole-row, contiguous selection, so a move from an unselected row extends a range: pressing
    // on 7 and moving to 8 selects 7 and 8.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->resize(300, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestDragSource::gestures_data()
{
    QTest::addColumn<int>("rows"); // TDragSource::Rows
    QTest::addColumn<int>("pressRow");
    QTest::addColumn<bool>("moveAway"); // else released where pressed
    QTest::addColumn<bool>("dragged");
    QTest::addColumn<QList<int>>("selectedAfter");

    const int selected = int(TDragSource::Rows::Selected);
    const int any = int(TDragSource::Rows::Any);
    // Rows 2 to 4 are selected before each gesture.
    QTest::newRow("moving from a selected row drags the selection")
        << selected << 3 << true << true << QList<int> { 2, 3, 4 };
    // Released where pressed, the click reselects only row 3 and no drag starts.
    QTest::newRow("a click on a selected row is still a click")
        << selected << 3 << false << false << QList<int> { 3 };
    QTest::newRow("moving from another row selects a range")
        << selected << 7 << true << false << QList<int> { 7, 8 };
    // With Any, a press on row 7 selects it alone, and the move starts a drag.
    QTest::newRow("any row: moving from another row drags") << any << 7 << true << true << QList<int> { 7 };
}

void TestDragSource::gestures()
{
    QFETCH(int, rows);
    QFETCH(int, pressRow);
    QFETCH(bool, moveAway);
    QFETCH(bool, dragged);
    QFETCH(QList<int>, selectedAfter);
    // The source is attached to the existing view; the int column is converted back to the enum.
    TDragSource source(view.get(), TDragSource::Rows(rows));
    QSignalSpy requests(&source, &TDragSource::OnDragRequested);
    view->selectionModel()->select(
        QItemSelection(model.index(2, 0), model.index(4, 1)), QItemSelectionModel::ClearAndSelect);

    QWidget* viewport = view->viewport();
    const QPoint from = RowPoint(pressRow);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    if (moveAway) {
        // Sent as a raw event so that it carries the held left button in its buttons state.
        QMouseEvent move(QEvent::MouseMove, RowPoint(pressRow + 1),
            viewport->mapToGlobal(RowPoint(pressRow + 1)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, moveAway ? RowPoint(pressRow + 1) : from);

    QCOMPARE(requests.count(), dragged ? 1 : 0);
    QList<int> selectedRows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        selectedRows.append(index.row());
    // selectedRows gives no fixed order, so the rows are sorted before comparing.
    std::sort(selectedRows.begin(), selectedRows.end());
    QCOMPARE(selectedRows, selectedAfter);
}

QTEST_MAIN(TestDragSource)
#include "TestDragSource.moc"

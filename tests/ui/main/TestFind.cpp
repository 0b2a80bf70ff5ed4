/*
 * Qt Test cases for the main window's find bar, run against the demo goods data through a fresh
 * MainFixture per case. find() opens the bar with Ctrl+F, fills in the text, field and match mode,
 * presses Return and reads the found model's ids. Those ids are compared with SQL queries ordered
 * by UserCode. A QAbstractItemModelTester watches the found-records model from start() until
 * cleanup(). Ctrl-clicks in the result list build a multi-row selection for the cut shortcut.
 * start() must come first in each case, because every helper dereferences f and bar().
 */
#include "controls/TSupGrids.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TFindBar.h"
#include "ui/main/TFoundRecordsModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace DemoGoods;

namespace {

// Indexes into cbFindField, in the combo's own order: 0 searches every column, then the configured
// columns, with the code first.
enum Column { AllColumns = 0, CodeColumn = 1, NameColumn = 2 };

// Wraps a path in the curly quotes that CutText uses around the first and last cut paths.
QString Quoted(const QString& path)
{
    return u'“' + path + u'”';
}

} // namespace

// The find bar against the demo account set: searching, the count, revealing a found record,
// and cutting found records from several classes.
class TestFind : public QObject {
    Q_OBJECT

private slots:
    // The tester watches a model reached through the fixture's window, so it is dropped before the
    // fixture that owns that window.
    void cleanup()
    {
        tester.reset();
        f.reset();
    }
    void ctrlFOpensAndEscCloses();
    void findByCodePrefix();
    void findByNameFragment();
    void quotingFindsLiterally();
    void limitAndCount();
    void revealThreeLevelsDown();
    void revealAfterTheClassMoved();
    void cutFromThreeClassesPasteUnderOne();
    void cutFoundProtectedRecordRefused();

private:
    // Returns false after logging the fixture's error, so callers wrap it in QVERIFY and stop the
    // case.
    bool start(const MainFixture::Options& options = {});
    TfmMain& w() { return f->Window(); }
    TFindBar* bar() { return w().fbFind; }
    // Opens the bar with Ctrl+F and searches; the found ids in list order.
    QStringList find(const QString& text, int column, bool startsWith = false);
    // The where clause is pasted into the SQL as is; ordering by UserCode gives the order the
    // found list is expected to have.
    QStringList dbIds(const QString& where)
    {
        return f->Db().Column(
            QStringLiteral("SELECT TypeId FROM Goods WHERE ") + where + QStringLiteral(" ORDER BY UserCode"));
    }
    int foundRow(const QString& id);
    void selectFound(const QList<int>& rows);

    std::unique_ptr<MainFixture> f;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Category 0 is chosen before the tester is attached, since the bar searches the chosen category's
// table. QtTest reporting turns any model rule broken later into a failure of the running case.
bool TestFind::start(const MainFixture::Options& options)
{
    f = std::make_unique<MainFixture>();
    QString error;
    if (!f->Start(options, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    f->ChooseCategory(0);
    tester = std::make_unique<QAbstractItemModelTester>(
        bar()->Found(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    return true;
}

QStringList TestFind::find(const QString& text, int column, bool startsWith)
{
    f->PressShortcut(w().tvBaseInfo, Qt::Key_F);
    bar()->edFind->setText(text);
    bar()->cbFindField->setCurrentIndex(column);
    // Match index 1 is 开头是 (starts with); 0 is the contains match.
    bar()->cbFindMatch->setCurrentIndex(startsWith ? 1 : 0);
    QTest::keyClick(bar()->edFind, Qt::Key_Return);
    // The model is read right after the key click, so the search has to finish inside the Return
    // handling.
    QStringList ids;
    for (int row = 0; row < bar()->Found()->Count(); ++row)
        ids.append(bar()->Found()->Record(row).Id);
    return ids;
}

// Linear scan over the found list; returns -1 when the id is not listed.
int TestFind::foundRow(const QString& id)
{
    for (int row = 0; row < bar()->Found()->Count(); ++row) {
        if (bar()->Found()->Record(row).Id == id)
            return row;
    }
    return -1;
}

// The selection is cleared first so earlier picks don't linger. Each Ctrl-click then adds one row.
// scrollTo comes before visualRect because a row outside the viewport would give a point the click
// misses.
void TestFind::selectFound(const QList<int>& rows)
{
    QTableView* list = bar()->lvFound;
    list->setFocus();
    list->clearSelection();
    for (const int row : rows) {
        const QModelIndex index = bar()->Found()->index(row, 0);
        list->scrollTo(index);
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualRect(index).center());
    }
}

void TestFind::ctrlFOpensAndEscCloses()
{
    QVERIFY(start());
    QVERIFY(!bar()->isVisible());
    f->PressShortcut(w().tvBaseInfo, Qt::Key_F);
    QVERIFY(bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar()->edFind);
    QCOMPARE(bar()->cbFindField->count(), 8); // all columns and the seven configured ones
    QCOMPARE(bar()->cbFindField->itemText(CodeColumn), QStringLiteral("商品编号"));
    QTest::keyClick(bar()->edFind, Qt::Key_Escape);
    QVERIFY(!bar()->isVisible());
    // Escape hands the focus back to the record grid, not to the tree that received Ctrl+F.
    QCOMPARE(QApplication::focusWidget(), w().gBaseInfo);
}

void TestFind::findByCodePrefix()
{
    QVERIFY(start());
    const QStringList expected = dbIds(QStringLiteral("UserCode LIKE 'SP00012%'"));
    // Enough matches that a prefix search covering only some of them would show.
    QVERIFY(expected.size() >= 10);
    // The lower-case text matches the stored codes, so the code search ignores case.
    QCOMPARE(find(QStringLiteral("sp00012"), CodeColumn, true), expected);
    QCOMPARE(bar()->lbFindCount->text(), QStringLiteral("找到 %1 条记录").arg(expected.size()));
    // Every record's class path is the chain of its parents in the database, root first.
    for (int row = 0; row < bar()->Found()->Count(); ++row) {
        const TFoundRecord& record = bar()->Found()->Record(row);
        QStringList path;
        // Walks parId upward until an empty parent and prepends each step. For a record under 开口扳手
        // this yields the root id first and 开口扳手's id last.
        for (QString up = f->Db().Get(Table, record.Id).parId; !up.isEmpty();
             up = f->Db().Get(Table, up).parId)
            path.prepend(up);
        QCOMPARE(record.PathIds, path);
        QCOMPARE(record.PathCaptions.value(0), Root);
    }
    // A code inside, not at the start, is not found with 开头是.
    QCOMPARE(find(QStringLiteral("00012"), CodeColumn, true), QStringList());
    QCOMPARE(bar()->lbFindCount->text(), QStringLiteral("没有找到符合条件的记录"));
}

void TestFind::findByNameFragment()
{
    QVERIFY(start());
    const QStringList expected = dbIds(QStringLiteral("FullName LIKE '%开口扳手%'"));
    QCOMPARE(expected.size(), 147); // the class and its 146 records
    QCOMPARE(find(QStringLiteral("开口扳手"), NameColumn), expected);
    // Any record directly under 开口扳手 shares the class's ancestors; PathText joins the captions
    // with › and leaves out the record itself.
    const TFoundRecord& record = bar()->Found()->Record(foundRow(f->Db().Column(
        QStringLiteral("SELECT TypeId FROM Goods WHERE ParId = '%1' LIMIT 1").arg(OpenEndId))[0]));
    QCOMPARE(TFoundRecordsModel::PathText(record),
        QStringLiteral("全部商品 › 五金工具 › 手动工具 › 扳手 › 开口扳手"));
    // The class whose own name matched is listed too, flagged as a class.
    QVERIFY(bar()->Found()->Record(foundRow(OpenEndId)).IsClass);
    // All columns: the same fragment is in no other column.
    QCOMPARE(find(QStringLiteral("开口扳手"), AllColumns), expected);
}

void TestFind::quotingFindsLiterally()
{
    QVERIFY(start());
    // Three screwdriver records get names holding a single quote, %, _ and [, which are special in
    // SQL literals and LIKE patterns.
    const QStringList ids = f->Db().Column(
        QStringLiteral("SELECT TypeId FROM Goods WHERE ParId = '%1' ORDER BY UserCode LIMIT 3")
            .arg(ScrewdriversId));
    f->Db().Exec(
        QStringLiteral("UPDATE Goods SET FullName = 'O''Brien 100%_[x]' WHERE TypeId = '%1'").arg(ids[0]));
    f->Db().Exec(
        QStringLiteral("UPDATE Goods SET FullName = 'O''Brien 100x_[x]' WHERE TypeId = '%1'").arg(ids[1]));
    f->Db().Exec(
        QStringLiteral("UPDATE Goods SET FullName = 'OBrien 1000[x]' WHERE TypeId = '%1'").arg(ids[2]));
    // Were % a wildcard, ids[1] would match as well ("100x_[" fits 100, % as x, _ as _, then [).
    // So exactly one id proves the % is literal.
    QCOMPARE(find(QStringLiteral("'Brien 100%_["), NameColumn), QStringList { ids[0] });
    // Were _ a wildcard, ids[2]'s "0[x]" would also match.
    QCOMPARE(find(QStringLiteral("_[x]"), NameColumn), QStringList({ ids[0], ids[1] }));
    // With the starts-with match, "o'" finds both O'Brien names regardless of case, but not
    // OBrien.
    QCOMPARE(find(QStringLiteral("o'"), NameColumn, true), QStringList({ ids[0], ids[1] }));
    // No message means none of the special characters broke the query.
    QVERIFY(f->TakeMessages().isEmpty());
}

void TestFind::limitAndCount()
{
    MainFixture::Options options;
    // A known config line is replaced by itself plus FindResultLimit=20, which appends the limit
    // key.
    options.configEdits = { { "BaseInfoMoveNodeProcedure=P_BaseInfo_MoveNode",
        "BaseInfoMoveNodeProcedure=P_BaseInfo_MoveNode\r\nFindResultLimit=20" } };
    QVERIFY(start(options));
    const QStringList expected = dbIds(QStringLiteral("FullName LIKE '%扳手%'"));
    QVERIFY(expected.size() > 20);
    // Only the first 20 in UserCode order are listed, while the label still reports the full
    // total.
    QCOMPARE(find(QStringLiteral("扳手"), NameColumn), expected.mid(0, 20));
    QCOMPARE(bar()->lbFindCount->text(), QStringLiteral("找到 %1 条记录，列出前 20 条").arg(expected.size()));
}

void TestFind::revealThreeLevelsDown()
{
    QVERIFY(start());
    const QStringList ids = find(QStringLiteral("开口扳手"), NameColumn);
    const int row = int(ids.size()) - 1; // the last, far down the class's records
    const QString id = ids[row];
    QCOMPARE(f->Db().Get(Table, id).parId, OpenEndId);
    QVERIFY(!f->Node(OpenEnd)); // not loaded yet
    bar()->lvFound->setFocus();
    // Return on the current row reveals it. The tree selects its class and expands its ancestors,
    // and the grid shows the class with the record current and in view.
    bar()->lvFound->setCurrentIndex(bar()->Found()->index(row, 0));
    QTest::keyClick(bar()->lvFound, Qt::Key_Return);

    QCOMPARE(w().tvBaseInfo->Selected(), f->Node(OpenEnd));
    QVERIFY(w().tvBaseInfo->isExpanded(w().tvBaseInfoItems->IndexOf(f->Node(Wrenches))));
    QCOMPARE(w().ShownId(), OpenEndId);
    QCOMPARE(f->GridId(w().gBaseInfo->Row()), id);
    const QRect rowRect = w().gBaseInfo->visualRect(w().gBaseInfo->currentIndex());
    QVERIFY(w().gBaseInfo->viewport()->rect().contains(rowRect.center()));
    QVERIFY(bar()->isVisible()); // the results stay for the next one

    // A double click on a class found elsewhere shows the class's parent with the class current.
    const int classRow = foundRow(OpenEndId);
    QVERIFY(classRow >= 0);
    const QModelIndex index = bar()->Found()->index(classRow, 0);
    bar()->lvFound->scrollTo(index);
    const QPoint at = bar()->lvFound->visualRect(index).center();
    // A single click first makes the row current, as an operator's double click would.
    QTest::mouseClick(bar()->lvFound->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(bar()->lvFound->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w().ShownId(), WrenchesId);
    QCOMPARE(f->GridId(w().gBaseInfo->Row()), OpenEndId);
    QVERIFY(f->TakeMessages().isEmpty());
}

void TestFind::revealAfterTheClassMoved()
{
    QVERIFY(start());
    find(QStringLiteral("开口扳手"), NameColumn);
    // Another workstation moves the class away after the search.
    f->Db().Exec(
        QStringLiteral("UPDATE Goods SET ParId = '%1' WHERE TypeId = '%2'").arg(PowerToolsId, OpenEndId));
    bar()->lvFound->setFocus();
    bar()->lvFound->setCurrentIndex(bar()->Found()->index(int(bar()->Found()->Count()) - 1, 0));
    QTest::keyClick(bar()->lvFound, Qt::Key_Return);
    QCOMPARE(f->TakeMessages(),
        QStringList { QStringLiteral("找不到该记录所在的类别，可能已被搬移或删除，请重新查找！") });
}

void TestFind::cutFromThreeClassesPasteUnderOne()
{
    QVERIFY(start());
    // Three sibling classes under 扳手, so the cut spans several parents.
    const QStringList classes { OpenEndId, RingWrenchesId, AdjustableId };
    find(QStringLiteral("扳手"), NameColumn);
    QList<int> rows;
    QStringList ids;
    for (const QString& parent : classes) {
        const QString id = f->Db().Column(
            QStringLiteral("SELECT TypeId FROM Goods WHERE ParId = '%1' ORDER BY UserCode LIMIT 1")
                .arg(parent))[0];
        rows.append(foundRow(id));
        QVERIFY(rows.last() >= 0);
    }
    // Sorted so that ids follow list order, and the first and last rows are the ends CutText
    // names.
    std::sort(rows.begin(), rows.end());
    for (const int row : rows)
        ids.append(bar()->Found()->Record(row).Id);
    selectFound(rows);
    f->PressShortcut(bar()->lvFound, Qt::Key_C);
    QVERIFY(w().CutPending());
    const auto path = [&](int row) {
        const TFoundRecord& r = bar()->Found()->Record(row);
        // The path is the record's class captions plus its own caption, joined with backslashes.
        return (r.PathCaptions + QStringList { r.Caption }).join(u'\\');
    };
    QCOMPARE(w().CutText(),
        Quoted(path(rows.first())) + QString::fromUtf16(u" \u2026\u2026 ") + Quoted(path(rows.last())));

    f->ShowPath(Screwdrivers);
    // Earlier messages are discarded so that only those of the paste are counted.
    f->TakeMessages();
    f->PressShortcut(w().tvBaseInfo, Qt::Key_S);
    QCOMPARE(f->TakeMessages().size(), 1); // the confirmation only
    for (int i = 0; i < ids.size(); ++i) {
        const AccountSetFile::Node moved = f->Db().Get(Table, ids[i]);
        QCOMPARE(moved.parId, ScrewdriversId);
        QCOMPARE(moved.level, 4);
    }
    // Each record was moved away from its own class.
    QCOMPARE(f->Db().Column(QStringLiteral("SELECT OldParId FROM MoveJournal ORDER BY Seq")), classes);
    QCOMPARE(w().StatusText(2), QStringLiteral("已搬移 3 条记录"));
    QString output;
    // The server's consistency check reports no problem after the move.
    QCOMPARE(f->Server().check(&output), 0);
    // The list was searched again: the moved records now lie under 螺丝刀.
    for (const QString& id : ids)
        QCOMPARE(bar()->Found()->Record(foundRow(id)).PathIds.last(), ScrewdriversId);
}

void TestFind::cutFoundProtectedRecordRefused()
{
    QVERIFY(start());
    // Searching for one record's exact code under HeadStoreBrandId gives a single result to
    // select.
    const QString id = f->Db().Column(
        QStringLiteral("SELECT TypeId FROM Goods WHERE ParId = '%1' LIMIT 1").arg(HeadStoreBrandId))[0];
    find(f->Db().Column(QStringLiteral("SELECT UserCode FROM Goods WHERE TypeId = '%1'").arg(id))[0],
        CodeColumn);
    QCOMPARE(bar()->Found()->Count(), 1);
    selectFound({ 0 });
    f->TakeMessages();
    f->PressShortcut(bar()->lvFound, Qt::Key_C);
    // The cut is refused with the protected-record text, and nothing is left pending.
    QCOMPARE(f->TakeMessages(), QStringList { TMoveRules::ProtectedText });
    QVERIFY(!w().CutPending());
}

QTEST_MAIN(TestFind)
#include "TestFind.moc"

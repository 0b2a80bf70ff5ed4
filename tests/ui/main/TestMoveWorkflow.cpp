/*
 * Drives the main window through a MainFixture to cut records or classes of the demo goods tree,
 * from the tree or the grid, and paste them as a child or a sibling. Each outcome is then checked
 * in the database: ParId, level, the HasChild flags and the MoveJournal rows, which list the moved
 * ids in Seq order. Every slot calls start() to build a fresh fixture, and cleanup() drops it, so
 * no cut, message or database state carries over. The fixture records each message box and answers
 * it from its answer queue. Zero-interval timers run their lambdas whenever the event loop spins
 * inside a paste, so they can observe and interfere between records of a batch.
 */
#include "controls/TSupGrids.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace DemoGoods;
using Paste = TMoveRules::Paste;

namespace {

// Wraps a path in the curly quotes that CutText puts around each cut path, so A\B becomes “A\B”.
QString Quoted(const QString& path)
{
    return u'“' + path + u'”';
}

// Joins a parent path and the node's text with a backslash, the separator of the path constants
// here; for example, OpenEnd plus a record gives OpenEnd\record text.
QString Child(const QString& path, const TTreeNode* node)
{
    return path + u'\\' + node->Text();
}

// The texts a label showed, one per paint.
class PaintedTexts : public QObject {
public:
    // Holds one entry per Paint event, in order, with repeats kept, so a text painted twice
    // appears twice.
    QStringList texts;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            texts.append(static_cast<QLabel*>(watched)->text());
        // Returning false lets the paint go through, so the filter only watches.
        return false;
    }
};

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The bool converts to 1 for a LayoutRequest and to 0 for any other event.
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

// The refusals, each from a fresh start.
enum Refusal {
    ClassFromTree,
    ClassRowFromGrid,
    ProtectedClassFromTree,
    ProtectedRecordInRange,
    ProtectedRecordMarked,
    RootSelected,
    ProtectedParentAsChild,
    ProtectedParentAsSibling,
    DestinationIsCutClass,
    NewParentIsCutClass,
    SameParentAsSibling,
    SameParentAsChild,
    AnsweredNo,
};

} // namespace

// Cuts and pastes against the demo account set, checked in the database file afterwards.
class TestMoveWorkflow : public QObject {
    Q_OBJECT

private slots:
    // Runs after each slot and each data row; destroying the fixture ends its window and database
    // before the next start().
    void cleanup() { f.reset(); }
    void recordFromTreeAsChild();
    void markedRowsAsSibling();
    void rangeAsChild();
    void classWithItsSubtree();
    void childFlags();
    void refusals_data();
    void refusals();
    void refusedCutKeepsPendingCut();
    void failureKeepsTheRestForRetry();
    void classBelowItsOwnDescendant();
    void serverKilledMidBatch();
    void noCommandsDuringBatch();
    void movedCountPaintedOncePerFrame_data();
    void movedCountPaintedOncePerFrame();
    void statusBarNotLaidOutPerRecord();
    void waitCursorLastsTheWholePaste();

private:
    bool start(const MainFixture::Options& options = {});
    TfmMain& w() { return f->Window(); }
    TSupGrids* grid() { return w().gBaseInfo; }
    QWidget* tree() { return w().tvBaseInfo; }
    AccountSetFile::Node goods(const QString& id) { return f->Db().Get(Table, id); }
    QStringList journal()
    {
        // Ordering by Seq makes every comparison against an id list check the order of the moves
        // as well as the ids.
        return f->Db().Column(QStringLiteral("SELECT RecordId FROM MoveJournal ORDER BY Seq"));
    }
    bool storeIsConsistent();
    // Cuts the first record of 开口扳手 from the tree; its path.
    QString cutFirstOpenEndRecord(QString* id = nullptr);

    // Null until start() and reset by cleanup(), so w(), grid() and the other helpers are valid
    // only inside a started test.
    std::unique_ptr<MainFixture> f;
};

bool TestMoveWorkflow::start(const MainFixture::Options& options)
{
    // Any fixture left from an earlier start() is replaced. When Start fails, the error is logged
    // and false makes the caller's QVERIFY fail.
    f = std::make_unique<MainFixture>();
    QString error;
    if (!f->Start(options, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // Category 0 is the one every test expects; noCommandsDuringBatch checks that TableName()
    // still equals Table after the batch.
    f->ChooseCategory(0);
    return true;
}

bool TestMoveWorkflow::storeIsConsistent()
{
    QString output;
    // A nonzero exit code from the server's check means the store is inconsistent, and its output
    // is logged.
    const int code = f->Server().check(&output);
    if (code != 0)
        qWarning("bksvr --check: %s", qPrintable(output));
    return code == 0;
}

QString TestMoveWorkflow::cutFirstOpenEndRecord(QString* id)
{
    // Item(0) is the first child node of 开口扳手 once ShowPath has expanded it; its id is handed out
    // before the cut.
    TTreeNode* record = f->ShowPath(OpenEnd)->Item(0);
    const QString path = Child(OpenEnd, record);
    if (id)
        *id = record->Data.Id;
    f->ClickNode(record);
    // Key_C cuts the selection of the focused widget. Across these tests, Key_S pastes as a child
    // and Key_B as a sibling.
    f->PressShortcut(tree(), Qt::Key_C);
    return path;
}

void TestMoveWorkflow::recordFromTreeAsChild()
{
    QVERIFY(start());
    QString id;
    const QString path = cutFirstOpenEndRecord(&id);
    QVERIFY(w().CutPending());
    QCOMPARE(w().CutText(), Quoted(path));
    // Status panel 2 stays empty until a paste reports its moved count.
    QCOMPARE(w().StatusText(2), QString());

    f->ShowPath(Screwdrivers);
    // Clears earlier boxes, so only those raised by the paste are compared.
    f->TakeMessages();
    f->PressShortcut(tree(), Qt::Key_S);
    // The confirmation is the only box the paste shows: its caption is checked here and its text
    // next.
    QCOMPARE(f->Messages().shown.last().caption, TMoveRules::ConfirmCaption());
    QCOMPARE(f->TakeMessages(),
        QStringList { TMoveRules::ConfirmText(Paste::AsChild, Quoted(path), Screwdrivers) });

    const AccountSetFile::Node moved = goods(id);
    QCOMPARE(moved.parId, ScrewdriversId);
    // The level is the new parent's level plus one; classWithItsSubtree shows the same rule with
    // Pliers at 4 and its record at 5.
    QCOMPARE(moved.level, 4);
    // 开口扳手 still has its other records, so its flag stays 1.
    QCOMPARE(goods(OpenEndId).hasChild, 1);
    QCOMPARE(journal(), QStringList { id });
    QCOMPARE(w().StatusText(2), QStringLiteral("已搬移 1 条记录"));
    QCOMPARE(w().StatusText(1), QString());
    QVERIFY(!w().CutPending());
    w().UpdateActions();
    // With no cut pending, adding a child by paste is disabled.
    QVERIFY(!w().acAddChild->isEnabled());
    // Reloaded around the destination: its parent is shown, with fresh sub-nodes.
    QCOMPARE(w().ShownId(), HandToolsId);
    QVERIFY(storeIsConsistent());
}

// Marked rows and the current row, pasted beside a record of 扳手 chosen in the grid while 扳手
// is shown: afterwards the grid shows 扳手 with the records that came in.
void TestMoveWorkflow::markedRowsAsSibling()
{
    QVERIFY(start());
    f->ShowPath(OpenEnd);
    // The ids are taken in row order 1, 3, 5. The journal compared at 201 has this order, although
    // row 1 was clicked last.
    const QStringList ids { f->GridId(1), f->GridId(3), f->GridId(5) };
    const QString first = OpenEnd + u'\\' + grid()->Cells(2, 1);
    const QString last = OpenEnd + u'\\' + grid()->Cells(2, 5);
    // True marks rows 3 and 5; the plain click on row 1 then makes it current, and the cut text
    // runs from row 1 to row 5.
    f->ClickRow(3, true);
    f->ClickRow(5, true);
    f->ClickRow(1);
    f->PressShortcut(grid(), Qt::Key_C);
    QCOMPARE(w().CutText(), Quoted(first) + QStringLiteral(" ...... ") + Quoted(last));

    f->ClickNode(f->Node(Wrenches));
    int recordRow = grid()->RowCount() - 1;
    const QString destinationId = f->GridId(recordRow);
    f->ClickRow(recordRow);
    QCOMPARE(w().tvBaseInfo->Selected()->Data.Id, destinationId);
    QCOMPARE(w().ShownId(), WrenchesId);
    f->PressShortcut(grid(), Qt::Key_B);

    QCOMPARE(journal(), ids);
    for (const QString& id : ids) {
        QCOMPARE(goods(id).parId, WrenchesId);
        QCOMPARE(goods(id).level, 4);
        // Each moved record is found in the reloaded grid of 扳手.
        QVERIFY(f->GridRow(id) > 0);
    }
    QCOMPARE(w().ShownId(), WrenchesId);
    QCOMPARE(w().StatusText(2), QStringLiteral("已搬移 3 条记录"));
    QVERIFY(storeIsConsistent());
}

void TestMoveWorkflow::rangeAsChild()
{
    QVERIFY(start());
    f->ShowPath(OpenEnd);
    f->ClickRow(7);
    f->PressShortcut(grid(), Qt::Key_C);
    QCOMPARE(w().CutText(), Quoted(OpenEnd + u'\\' + grid()->Cells(2, 7)));

    // A second cut replaces the first.
    QStringList ids;
    // Rows 2 to 6 give five ids. Row 7, cut first, must not appear in the journal, because the
    // range cut replaced it.
    for (int row = 2; row <= 6; ++row)
        ids.append(f->GridId(row));
    f->ClickRow(2);
    f->ShiftClickRow(6);
    f->PressShortcut(grid(), Qt::Key_C);
    QCOMPARE(w().CutText(),
        Quoted(OpenEnd + u'\\' + grid()->Cells(2, 2)) + QString::fromUtf16(u" \u2026\u2026 ")
            + Quoted(OpenEnd + u'\\' + grid()->Cells(2, 6)));

    f->ShowPath(Drills);
    f->PressShortcut(tree(), Qt::Key_S);
    QCOMPARE(journal(), ids);
    for (const QString& id : ids) {
        QCOMPARE(goods(id).parId, DrillsId);
        QCOMPARE(goods(id).level, 4);
    }
    QVERIFY(storeIsConsistent());
}

void TestMoveWorkflow::classWithItsSubtree()
{
    QVERIFY(start());
    f->ShowPath(Pliers);
    // A record under Pliers, taken before the move so it can be checked to follow its class.
    const QString record = f->GridId(1);
    f->PressShortcut(tree(), Qt::Key_C);
    QCOMPARE(w().CutText(), Quoted(Pliers));
    f->ShowPath(Drills);
    f->PressShortcut(tree(), Qt::Key_S);
    // Only the class itself is journaled; its records move with it without entries of their own.
    QCOMPARE(journal(), QStringList { PliersId });
    QCOMPARE(goods(PliersId).parId, DrillsId);
    QCOMPARE(goods(PliersId).level, 4);
    QCOMPARE(goods(record).parId, PliersId);
    QCOMPARE(goods(record).level, 5);
    // 手动工具 keeps other children after Pliers leaves, so its flag stays 1.
    QCOMPARE(goods(HandToolsId).hasChild, 1);
    QVERIFY(storeIsConsistent());
}

// A record that receives a child becomes a class, and a record again when the child leaves.
void TestMoveWorkflow::childFlags()
{
    QVERIFY(start());
    TTreeNode* screwdrivers = f->ShowPath(Screwdrivers);
    // Two sibling records of 螺丝刀: the second is pasted under the first, which turns that record
    // into a class.
    const QString parentId = screwdrivers->Item(0)->Data.Id;
    const QString childId = screwdrivers->Item(1)->Data.Id;
    const QString parentPath = Child(Screwdrivers, screwdrivers->Item(0));
    f->ClickNode(screwdrivers->Item(1));
    f->PressShortcut(tree(), Qt::Key_C);
    f->ClickNode(f->Node(Screwdrivers)->Item(0));
    f->PressShortcut(tree(), Qt::Key_S);
    QCOMPARE(goods(childId).parId, parentId);
    QCOMPARE(goods(childId).level, 5);
    QCOMPARE(goods(parentId).hasChild, 1);
    QCOMPARE(w().ShownId(), HandToolsId); // around the old parent, 螺丝刀, last

    f->ShowPath(Screwdrivers);
    // The row of the record that gained a child is drawn in this green.
    QCOMPARE(grid()->RowFontColor(f->GridRow(parentId)), QColor(0, 150, 0));
    TTreeNode* parent = f->ShowPath(parentPath);
    QVERIFY(parent && !parent->IsRecord());
    QCOMPARE(parent->Count(), 1);
    f->ClickNode(parent->Item(0));
    f->PressShortcut(tree(), Qt::Key_C);
    f->ClickNode(f->Node(Screwdrivers));
    f->PressShortcut(tree(), Qt::Key_S);
    QCOMPARE(goods(childId).parId, ScrewdriversId);
    QCOMPARE(goods(childId).level, 4);
    // Once its only child leaves, the class is a record again and its flag drops to 0.
    QCOMPARE(goods(parentId).hasChild, 0);
    // One journal entry per paste, so the same id appears twice.
    QCOMPARE(journal(), QStringList({ childId, childId }));
    QVERIFY(storeIsConsistent());
}

void TestMoveWorkflow::refusals_data()
{
    // Each row gives the scenario, whether class cuts are refused by option, the message expected
    // last, whether a confirmation came first, and whether a cut should still be pending.
    QTest::addColumn<int>("refusal");
    QTest::addColumn<bool>("classCutsRefused");
    QTest::addColumn<QString>("message"); // the last box shown; empty: none at all
    QTest::addColumn<bool>("confirmed"); // the confirmation came first
    QTest::addColumn<bool>("pending");
    const QString classText = TMoveRules::ClassNotSupportedText;
    const QString protectedText = TMoveRules::ProtectedText;
    QTest::newRow("class from the tree, not supported")
        << int(ClassFromTree) << true << classText << false << false;
    QTest::newRow("class row from the grid, not supported")
        << int(ClassRowFromGrid) << true << classText << false << false;
    QTest::newRow("protected class from the tree")
        << int(ProtectedClassFromTree) << false << protectedText << false << false;
    QTest::newRow("protected record in a range")
        << int(ProtectedRecordInRange) << false << protectedText << false << false;
    QTest::newRow("protected record marked")
        << int(ProtectedRecordMarked) << false << protectedText << false << false;
    // A cut with the root selected shows no box at all, so zero boxes are expected.
    QTest::newRow("root selected") << int(RootSelected) << false << QString() << false << false;
    QTest::newRow("child of a protected class")
        << int(ProtectedParentAsChild) << false << protectedText << true << true;
    QTest::newRow("sibling below a protected class")
        << int(ProtectedParentAsSibling) << false << protectedText << true << true;
    QTest::newRow("child of the cut class itself")
        << int(DestinationIsCutClass) << false << TMoveRules::DestinationInCutText << true << true;
    QTest::newRow("sibling of a record of the cut class")
        << int(NewParentIsCutClass) << false << TMoveRules::DestinationInCutText << true << true;
    QTest::newRow("sibling under the same parent")
        << int(SameParentAsSibling) << false << TMoveRules::SameLevelText << true << true;
    QTest::newRow("child of its own parent")
        << int(SameParentAsChild) << false << TMoveRules::SamePlaceText << true << true;
    // Only the confirmation is shown; with no message of its own, its text is not compared.
    QTest::newRow("No to the confirmation") << int(AnsweredNo) << false << QString() << true << true;
}

void TestMoveWorkflow::refusals()
{
    QFETCH(int, refusal);
    QFETCH(bool, classCutsRefused);
    QFETCH(QString, message);
    QFETCH(bool, confirmed);
    QFETCH(bool, pending);
    // Only the two class-cut rows start with class cuts refused; every other row runs with default
    // options.
    QVERIFY(start(classCutsRefused ? MainFixture::ClassCutsRefused() : MainFixture::Options()));
    switch (Refusal(refusal)) {
    case ClassFromTree:
        f->ShowPath(Pliers);
        f->PressShortcut(tree(), Qt::Key_C);
        break;
    case ClassRowFromGrid:
        f->ShowPath(HandTools);
        f->ClickRow(f->GridRow(PliersId));
        f->PressShortcut(grid(), Qt::Key_C);
        break;
    case ProtectedClassFromTree:
        f->ShowPath(HeadStore);
        f->PressShortcut(tree(), Qt::Key_C);
        break;
    case ProtectedRecordInRange:
        f->ShowPath(HeadStoreBrand);
        f->ClickRow(1);
        f->ShiftClickRow(2);
        f->PressShortcut(grid(), Qt::Key_C);
        break;
    case ProtectedRecordMarked:
        f->ShowPath(HeadStoreBrand);
        f->ClickRow(2, true);
        f->PressShortcut(grid(), Qt::Key_C);
        break;
    case RootSelected:
        f->PressShortcut(tree(), Qt::Key_C);
        break;
    case ProtectedParentAsChild:
        cutFirstOpenEndRecord();
        f->ShowPath(HeadStoreBrand);
        f->PressShortcut(tree(), Qt::Key_S);
        break;
    case ProtectedParentAsSibling:
        cutFirstOpenEndRecord();
        f->ClickNode(f->ShowPath(HeadStoreBrand)->Item(0));
        f->PressShortcut(tree(), Qt::Key_B);
        break;
    case DestinationIsCutClass:
        f->ShowPath(Pliers);
        f->PressShortcut(tree(), Qt::Key_C);
        f->PressShortcut(tree(), Qt::Key_S);
        break;
    case NewParentIsCutClass:
        f->ShowPath(Pliers);
        f->PressShortcut(tree(), Qt::Key_C);
        f->ClickNode(f->Node(Pliers)->Item(0));
        f->PressShortcut(tree(), Qt::Key_B);
        break;
    case SameParentAsSibling:
        cutFirstOpenEndRecord();
        f->ClickNode(f->Node(OpenEnd)->Item(1));
        f->PressShortcut(tree(), Qt::Key_B);
        break;
    case SameParentAsChild:
        cutFirstOpenEndRecord();
        f->ClickNode(f->Node(OpenEnd));
        f->PressShortcut(tree(), Qt::Key_S);
        break;
    case AnsweredNo:
        cutFirstOpenEndRecord();
        f->ShowPath(Screwdrivers);
        f->Messages().answers = { false };
        f->PressShortcut(tree(), Qt::Key_S);
        break;
    }
    const QList<MessageRequest>& shown = f->Messages().shown;
    // When the row has no message but did confirm, the last text is compared with itself, so only
    // the count below is really checked. For example, ProtectedParentAsChild expects ProtectedText
    // last.
    QCOMPARE(shown.isEmpty() ? QString() : shown.last().text,
        message.isEmpty() && confirmed ? shown.last().text : message);
    // Expected box count: ProtectedParentAsChild gives 1 + 1 = 2, RootSelected 0 + 0 = 0, and
    // AnsweredNo 0 + 1 = 1.
    QCOMPARE(shown.size(), (message.isEmpty() ? 0 : 1) + (confirmed ? 1 : 0));
    if (confirmed)
        QCOMPARE(shown.first().caption, TMoveRules::ConfirmCaption());
    if (!message.isEmpty())
        QCOMPARE(shown.last().icon, MessageIcon::Information);
    QCOMPARE(w().CutPending(), pending);
    // In every scenario nothing moved and neither status panel was set.
    QVERIFY(journal().isEmpty());
    QCOMPARE(w().StatusText(1), QString());
    QCOMPARE(w().StatusText(2), QString());
}

// A refused cut leaves the cut that was pending before untouched: the paste moves what was cut.
void TestMoveWorkflow::refusedCutKeepsPendingCut()
{
    QVERIFY(start());
    QString id;
    const QString path = cutFirstOpenEndRecord(&id);
    f->ShowPath(Screwdrivers);
    // Only clicking a row does not touch the pending cut; only a new cut would replace it, and
    // that cut is refused at 426.
    f->ClickRow(1);
    f->ShowPath(HeadStoreBrand);
    f->ClickRow(1);
    f->ShiftClickRow(2);
    f->PressShortcut(grid(), Qt::Key_C);
    QCOMPARE(f->TakeMessages(), QStringList { TMoveRules::ProtectedText });
    QVERIFY(w().CutPending());
    QCOMPARE(w().CutText(), Quoted(path));

    f->ShowPath(Screwdrivers);
    f->PressShortcut(tree(), Qt::Key_S);
    QCOMPARE(f->TakeMessages(),
        QStringList { TMoveRules::ConfirmText(Paste::AsChild, Quoted(path), Screwdrivers) });
    QCOMPARE(journal(), QStringList { id });
}

// Three records of which the second was moved away meanwhile by someone else: the first moves,
// the second's failure is shown, the third waits. Once the second is back, the next paste moves
// the second and the third, and not the first again.
void TestMoveWorkflow::failureKeepsTheRestForRetry()
{
    QVERIFY(start());
    TTreeNode* openEnd = f->ShowPath(OpenEnd);
    const QStringList ids { f->GridId(1), f->GridId(2), f->GridId(3) };
    QStringList paths;
    for (const QString& id : ids)
        paths.append(Child(OpenEnd, w().tvBaseInfoItems->FindChildById(openEnd, id)));
    f->ClickRow(1, true);
    f->ClickRow(2, true);
    f->ClickRow(3, true);
    f->PressShortcut(grid(), Qt::Key_C);
    // Moves the second record under another parent directly in the database, so the window's view
    // of its parent is stale when the paste reaches it.
    f->Db().Exec(
        QStringLiteral("UPDATE Goods SET ParId = '%1' WHERE TypeId = '%2'").arg(AdjustableId, ids[1]));
    QVERIFY2(f->Db().Error().isEmpty(), qPrintable(f->Db().Error()));
    f->ShowPath(Screwdrivers);
    f->TakeMessages();
    f->PressShortcut(tree(), Qt::Key_S);

    const QStringList shown = f->TakeMessages();
    // The confirmation, then the error of the second record, which stops the batch before the
    // third.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1],
        QStringLiteral("数据搬移出错：记录的上级已被他人改动，请重新选择基本信息后再搬移\r（错误号 -3）"));
    QCOMPARE(f->Messages().shown.last().icon, MessageIcon::Error);
    QCOMPARE(journal(), QStringList { ids[0] });
    QCOMPARE(goods(ids[0]).parId, ScrewdriversId);
    // The third record was never attempted and keeps its old parent.
    QCOMPARE(goods(ids[2]).parId, OpenEndId);
    QCOMPARE(w().StatusText(2), QStringLiteral("已搬移 1 条记录"));
    QCOMPARE(w().StatusText(1), QString());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(w().CutPending());
    w().UpdateActions();
    // Because the cut stays pending, adding a child by paste is enabled again.
    QVERIFY(w().acAddChild->isEnabled());

    // Puts the second record back under 开口扳手 so the retry can move it.
    f->Db().Exec(QStringLiteral("UPDATE Goods SET ParId = '%1' WHERE TypeId = '%2'").arg(OpenEndId, ids[1]));
    f->PressShortcut(tree(), Qt::Key_S);
    // The confirmation only, naming what is left to move.
    QCOMPARE(f->TakeMessages(),
        QStringList { TMoveRules::ConfirmText(
            Paste::AsChild, TMoveRules::MarkedCutText(paths[1], paths[2]), Screwdrivers) });
    // Journal order is the first record from the first paste, then the second and third from the
    // retry.
    QCOMPARE(journal(), ids);
    for (const QString& id : ids)
        QCOMPARE(goods(id).parId, ScrewdriversId);
    QCOMPARE(w().StatusText(2), QStringLiteral("已搬移 2 条记录"));
    QVERIFY(!w().CutPending());
    QVERIFY(storeIsConsistent());
}

// The cut check only compares the cut ids; a class pasted below one of its own sub-classes is
// refused by the move procedure, and the operator reads why.
void TestMoveWorkflow::classBelowItsOwnDescendant()
{
    QVERIFY(start());
    f->ShowPath(HandTools);
    f->PressShortcut(tree(), Qt::Key_C);
    f->ShowPath(Wrenches);
    f->TakeMessages();
    f->PressShortcut(tree(), Qt::Key_S);
    const QStringList shown = f->TakeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], QStringLiteral("数据搬移出错：不能搬移到自身或其下级节点之下\r（错误号 -5）"));
    QVERIFY(journal().isEmpty());
    // The class keeps its old parent and nothing is journaled.
    QCOMPARE(goods(HandToolsId).parId, QStringLiteral("00001"));
    QCOMPARE(goods(WrenchesId).parId, HandToolsId);
    QVERIFY(w().CutPending());
    QVERIFY(storeIsConsistent());
}

// The server dies after five records of forty: the error, and the offer to reconnect, declined.
// Each later call that finds the connection gone offers again; once the server is back, accepting
// logs on to the same account set without a new backup, keeps the cut and retries nothing, and
// the next paste moves the other thirty-five.
void TestMoveWorkflow::serverKilledMidBatch()
{
    QVERIFY(start());
    TTreeNode* openEnd = f->ShowPath(OpenEnd);
    QStringList ids;
    // Forty record ids, in grid order.
    for (int row = 1; row <= 40; ++row)
        ids.append(f->GridId(row));
    auto path
        = [&](const QString& id) { return Child(OpenEnd, w().tvBaseInfoItems->FindChildById(openEnd, id)); };
    // Built before the paste: after five moves the rest is ids[5] to ids[39], 40 - 5 = 35 records.
    const QString restText = TMoveRules::RangeCutText(path(ids[5]), path(ids[39]), 35);
    f->ClickRow(1);
    f->ShiftClickRow(40);
    f->PressShortcut(grid(), Qt::Key_C);
    f->ShowPath(Screwdrivers);
    f->TakeMessages();

    bool killed = false;
    bool closeRefused = false;
    QTimer watch;
    watch.setInterval(0);
    // Fires between records, because the paste spins the event loop. It acts once, when the panel
    // first shows five moved.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (killed || w().StatusText(2) != TMoveRules::MovedCountText(5))
            return;
        // Closing mid-batch must be refused: the window stays visible and still reports Moving().
        w().close(); // no half-done batch by closing the window
        closeRefused = w().isVisible() && w().Moving();
        f->Server().kill();
        killed = true;
    });
    watch.start();
    // Consumed in order: yes to the confirmation, yes to the error box, no to reconnecting.
    f->Messages().answers = { true, true, false }; // confirmation, error box, no reconnection yet
    f->PressShortcut(tree(), Qt::Key_S);
    watch.stop();
    QVERIFY(killed);
    QVERIFY(closeRefused);

    // Matches text with no Latin letters that ends in a single full-width parenthesised detail.
    const QRegularExpression chineseWithDetail(QStringLiteral("^[^A-Za-z]*（[^（）]*）$"));
    QStringList shown = f->TakeMessages();
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[1].startsWith(QStringLiteral("数据搬移出错：与后台服务器 ")), qPrintable(shown[1]));
    // The part after the second space is checked, which skips the leading text and the server
    // address that follows it.
    QVERIFY2(chineseWithDetail.match(shown[1].section(u' ', 2)).hasMatch(), qPrintable(shown[1]));
    const MessageRequest offer = f->Messages().shown.last();
    QCOMPARE(offer.caption, QStringLiteral("连接已断开"));
    QCOMPARE(offer.buttons, MessageButtons::YesNo);
    QVERIFY2(offer.text.contains(QStringLiteral("“ZT001”")), qPrintable(offer.text));
    // Exactly the five records moved before the kill are journaled.
    QCOMPARE(journal(), ids.mid(0, 5));
    QCOMPARE(w().StatusText(2), TMoveRules::MovedCountText(5));
    QCOMPARE(w().StatusText(1), QString());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(w().CutPending());
    QVERIFY(w().isVisible());

    // Without a server a node shows the query failure and the offer; the attempt fails and says so.
    f->ClickNode(f->Node(Pliers));
    shown = f->TakeMessages();
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[0].startsWith(QStringLiteral("基本信息查询失败：")), qPrintable(shown[0]));
    // The second-to-last box is the reconnection offer; the last reports the failed attempt.
    QCOMPARE(f->Messages().shown[f->Messages().shown.size() - 2].caption, offer.caption);
    QVERIFY2(
        shown[2].startsWith(QStringLiteral("重新连接失败：无法连接到后台服务器 ")), qPrintable(shown[2]));
    QVERIFY2(chineseWithDetail.match(shown[2].section(u' ', 1)).hasMatch(), qPrintable(shown[2]));
    QCOMPARE(grid()->RowCount(), 2);
    QVERIFY(!f->Dm().cnNet->Connected());

    QString error;
    QVERIFY2(f->RestartServer(&error, false), qPrintable(error));
    const QDir serverBackups(f->Server().dataDir() + QStringLiteral("/backup"));
    const QStringList backups = serverBackups.entryList(QDir::Files);
    f->ClickNode(f->Node(Pliers));
    shown = f->TakeMessages();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[2], QStringLiteral("已重新连接到后台服务器“127.0.0.1”，账套“ZT001”。"));
    QVERIFY(f->Dm().cnNet->Connected());
    QCOMPARE(f->Dm().FDBName, QStringLiteral("ZT001"));
    QCOMPARE(serverBackups.entryList(QDir::Files), backups);
    // Reconnecting retries no move, so only the first five are journaled.
    QCOMPARE(journal(), ids.mid(0, 5)); // nothing retried
    QVERIFY(w().CutPending());
    // A second click loads the node that failed, now with no box.
    f->ClickNode(f->Node(Pliers)); // the node that failed to load loads now
    QVERIFY(f->TakeMessages().isEmpty());
    QCOMPARE(w().ShownId(), f->Node(Pliers)->Data.Id);
    QVERIFY(!f->GridId(1).isEmpty());

    f->ShowPath(Screwdrivers);
    f->PressShortcut(tree(), Qt::Key_S);
    // The confirmation names only the 35 records still cut.
    QCOMPARE(
        f->TakeMessages(), QStringList { TMoveRules::ConfirmText(Paste::AsChild, restText, Screwdrivers) });
    QCOMPARE(journal(), ids);
    for (const QString& id : ids)
        QCOMPARE(goods(id).parId, ScrewdriversId);
    QCOMPARE(w().StatusText(2), TMoveRules::MovedCountText(35));
    QVERIFY(storeIsConsistent());
}

// Whatever reaches the window between two records (the operator's input itself waits for the end
// of the batch) neither starts another paste or cut nor switches the category.
void TestMoveWorkflow::noCommandsDuringBatch()
{
    QVERIFY(start());
    f->ShowPath(OpenEnd);
    f->ClickRow(1);
    f->ShiftClickRow(10);
    f->PressShortcut(grid(), Qt::Key_C);
    f->ShowPath(Screwdrivers);
    f->TakeMessages();
    bool tried = false;
    bool buttonsShowRefusal = false;
    QTimer watch;
    watch.setInterval(0);
    // At three moved, the lambda records whether the buttons are disabled and triggers the
    // add-child, insert-sibling and cut actions and a category switch; all of them must be
    // ignored.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (tried || w().StatusText(2) != TMoveRules::MovedCountText(3))
            return;
        tried = w().Moving();
        buttonsShowRefusal
            = !w().btnCut->isEnabled() && !w().btnInsertBrother->isEnabled() && !w().btnAddChild->isEnabled();
        w().acAddChild->trigger();
        w().acInsertBrother->trigger();
        w().acCut->trigger();
        w().miBaseInfo->actions().at(1)->trigger();
    });
    watch.start();
    f->PressShortcut(tree(), Qt::Key_S);
    watch.stop();
    QVERIFY(tried);
    QVERIFY(buttonsShowRefusal);
    // The triggered actions raised no box of their own.
    QCOMPARE(f->TakeMessages().size(), 1); // the one confirmation
    // All ten records moved, so the batch was neither interrupted nor restarted.
    QCOMPARE(journal().size(), 10);
    QCOMPARE(w().TableName(), Table);
    QVERIFY(!w().CutPending());
    QVERIFY(!w().Moving());
}

// The reload after the moves has a wait cursor of its own: ending it must not end the paste's.
void TestMoveWorkflow::waitCursorLastsTheWholePaste()
{
    QVERIFY(start());
    cutFirstOpenEndRecord();
    f->ShowPath(Screwdrivers);
    f->TakeMessages();
    QList<bool> waiting;
    QTimer watch;
    watch.setInterval(0);
    // Samples the override cursor on every tick during the paste, including the reload after the
    // move.
    connect(&watch, &QTimer::timeout, this, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        waiting.append(cursor && cursor->shape() == Qt::WaitCursor);
    });
    watch.start();
    f->PressShortcut(tree(), Qt::Key_S);
    watch.stop();
    QCOMPARE(w().StatusText(2), TMoveRules::MovedCountText(1));
    // At least two samples: one during the move and one during the reload that follows it.
    QVERIFY(waiting.size() >= 2); // after the move, and after the reload that follows it
    QVERIFY(!waiting.contains(false));
    // The paste leaves no override cursor behind.
    QVERIFY(!QApplication::overrideCursor());
}

void TestMoveWorkflow::movedCountPaintedOncePerFrame_data()
{
    QTest::addColumn<int>("refusedRow"); // 0: none
    QTest::addColumn<int>("moved");
    QTest::newRow("whole batch") << 0 << 10;
    // Row 7 is refused, so rows 1 to 6 move: 6 records.
    QTest::newRow("stopped by a refused record") << 7 << 6;
}

// With a frame longer than the batch the count is painted once as it starts and once, current,
// as it ends or stops.
void TestMoveWorkflow::movedCountPaintedOncePerFrame()
{
    QFETCH(int, refusedRow);
    QFETCH(int, moved);
    QVERIFY(start());
    f->ShowPath(OpenEnd);
    const QString refused = refusedRow ? f->GridId(refusedRow) : QString();
    f->ClickRow(1);
    f->ShiftClickRow(10);
    f->PressShortcut(grid(), Qt::Key_C);
    if (refusedRow)
        f->Db().Exec(
            QStringLiteral("UPDATE Goods SET ParId = '%1' WHERE TypeId = '%2'").arg(AdjustableId, refused));
    f->ShowPath(Screwdrivers);
    // A one-hour frame means no frame ends during the batch, so only the start and the end paint.
    w().SetFrameMs(3600 * 1000);
    PaintedTexts painted;
    w().sbMainPanels[2]->installEventFilter(&painted);
    f->PressShortcut(tree(), Qt::Key_S);

    QCOMPARE(journal().size(), moved);
    QCOMPARE(w().StatusText(2), TMoveRules::MovedCountText(moved));
    // Paints from before the first record show an empty panel; they are dropped.
    painted.texts.removeAll(QString()); // before the first record
    QCOMPARE(
        painted.texts, QStringList({ TMoveRules::MovedCountText(1), TMoveRules::MovedCountText(moved) }));
}

// A new count in its panel would lay the status bar out again after every record.
void TestMoveWorkflow::statusBarNotLaidOutPerRecord()
{
    constexpr int Moved = 20;
    QVERIFY(start());
    f->ShowPath(OpenEnd);
    f->ClickRow(1);
    f->ShiftClickRow(Moved);
    f->PressShortcut(grid(), Qt::Key_C);
    f->ShowPath(Screwdrivers);
    // A zero frame lets every record update the panel, which is the worst case for layouts.
    w().SetFrameMs(0);
    const QSize before = w().sbMainPanels[2]->size();
    LayoutRequests layouts;
    w().sbMain->installEventFilter(&layouts);
    f->PressShortcut(tree(), Qt::Key_S);

    QCOMPARE(journal().size(), Moved);
    QCOMPARE(w().StatusText(2), TMoveRules::MovedCountText(Moved));
    // Twenty records must not cause twenty layouts; fewer than 5 allows for the start and the end.
    QCOMPARE_LT(layouts.count, 5); // as the batch starts and ends
    // Lets any pending layout run before the panel's size is compared.
    QCoreApplication::processEvents();
    QCOMPARE(w().sbMainPanels[2]->size(), before);
    // The fixed minimum width keeps a growing count from resizing the panel.
    QCOMPARE(w().sbMainPanels[2]->minimumWidth(), 50);
}

QTEST_MAIN(TestMoveWorkflow)
#include "TestMoveWorkflow.moc"

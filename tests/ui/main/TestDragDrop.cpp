/*
 * Tests dragging grid rows and tree nodes onto the main window's tree, against the demo account
 * set served by a real bksvr through MainFixture. Each slot calls start for a fresh, logged-on
 * fixture on category 0, and cleanup destroys it afterwards, so no window or server outlives a
 * slot. A drag begins with BeginDrag on the source widget. dropAndChoose calls DropOn and answers
 * the drop menu from a zero-delay timer, because DropOn returns only after the menu has closed.
 * The tests then read the boxes captured by the scripted presenter, the MoveJournal table and the
 * moved records through Db.
 */
#include "controls/TSupGrids.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace DemoGoods;

namespace {

// Menu entry texts, matched exactly against the actions' texts.
const QString AsSibling = QStringLiteral("添加为同级节点");
const QString AsChild = QStringLiteral("添加为子节点");
const QString Cancel = QStringLiteral("取消");

} // namespace

// Dragging rows and nodes onto the tree against the demo account set: the drop menu's choice runs
// the paste with its confirmation and checks, and the database is checked afterwards.
class TestDragDrop : public QObject {
    Q_OBJECT

private slots:
    // Destroys the fixture after each slot, before the next slot's start builds a new one.
    void cleanup() { f.reset(); }
    void dropMarkedRows_data();
    void dropMarkedRows();
    void dropTreeNode();
    void entriesFollowThePasteRules();
    void refusedLikeAPaste();
    void cancelKeepsThePendingCut();
    void restingOnAClassLoadsIt();

private:
    bool start();
    TfmMain& w() { return f->Window(); }
    // Drops what BeginDrag took onto node and picks entry from the menu that opens; the entries
    // that were enabled.
    QStringList dropAndChoose(TTreeNode* node, const QString& entry);
    // Shows 开口扳手, marks rows 3 and 5, makes row 1 current: the ids of the three.
    QStringList markThreeOpenEndRows();

    std::unique_ptr<MainFixture> f;
};

bool TestDragDrop::start()
{
    f = std::make_unique<MainFixture>();
    QString error;
    // Default options: the demo configuration without edits.
    if (!f->Start({}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    f->ChooseCategory(0);
    return true;
}

QStringList TestDragDrop::dropAndChoose(TTreeNode* node, const QString& entry)
{
    QStringList enabled;
    bool answered = false;
    // The timer fires inside the popup's event loop. If no popup is active by then, answered stays
    // false and a warning is printed after DropOn returns.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        answered = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            // Collects the enabled, non-separator entries in menu order; this list is the return
            // value.
            if (!action->isSeparator() && action->isEnabled())
                enabled.append(action->text());
            if (action->text() == entry)
                chosen = action;
        }
        // A missing or disabled entry closes the menu without choosing anything.
        if (chosen && chosen->isEnabled())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    const QTreeView* tree = w().tvBaseInfo;
    // The drop point is the centre of the node's row, mapped to global coordinates.
    w().DropOn(
        node, tree->viewport()->mapToGlobal(tree->visualRect(w().tvBaseInfoItems->IndexOf(node)).center()));
    if (!answered)
        qWarning("the drop menu never opened");
    return enabled;
}

QStringList TestDragDrop::markThreeOpenEndRows()
{
    f->ShowPath(OpenEnd);
    // The ids are read before clicking, in row order 1, 3, 5. dropMarkedRows expects the journal
    // in this same order.
    const QStringList ids { f->GridId(1), f->GridId(3), f->GridId(5) };
    f->ClickRow(3, true);
    f->ClickRow(5, true);
    f->ClickRow(1);
    return ids;
}

void TestDragDrop::dropMarkedRows_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("newParent"); // empty: nothing moves
    QTest::addColumn<int>("newLevel");

    // Siblings of HandTools land at level 3, children of Screwdrivers at level 4. An empty parent
    // marks the case where nothing moves.
    QTest::newRow("as sibling") << AsSibling << HandToolsId << 3;
    QTest::newRow("as child") << AsChild << ScrewdriversId << 4;
    QTest::newRow("cancelled") << Cancel << QString() << 0;
}

void TestDragDrop::dropMarkedRows()
{
    QFETCH(QString, entry);
    QFETCH(QString, newParent);
    QFETCH(int, newLevel);
    QVERIFY(start());
    const QStringList ids = markThreeOpenEndRows();
    QVERIFY(w().BeginDrag(w().gBaseInfo));
    // Discards the boxes seen so far, so the counts below cover only the drop.
    f->TakeMessages();
    QCOMPARE(dropAndChoose(f->Node(Screwdrivers), entry), QStringList({ AsSibling, AsChild, Cancel }));

    const QStringList journal
        = f->Db().Column(QStringLiteral("SELECT RecordId FROM MoveJournal ORDER BY Seq"));
    if (newParent.isEmpty()) {
        QVERIFY(f->TakeMessages().isEmpty());
        QVERIFY(journal.isEmpty());
        QVERIFY(!w().CutPending());
        return;
    }
    const QStringList messages = f->TakeMessages();
    QCOMPARE(messages.size(), 1);
    // The confirmation ends with the sibling or the child wording, depending on the entry chosen.
    QVERIFY(messages[0].endsWith(
        (entry == AsSibling ? QStringLiteral("同一级") : QStringLiteral("下一级")) + QStringLiteral("吗？")));
    QCOMPARE(journal, ids);
    for (const QString& id : ids) {
        QCOMPARE(f->Db().Get(Table, id).parId, newParent);
        QCOMPARE(f->Db().Get(Table, id).level, newLevel);
    }
    QString output;
    // The server's check must return 0 on the database after the move.
    QCOMPARE(f->Server().check(&output), 0);
}

void TestDragDrop::dropTreeNode()
{
    QVERIFY(start());
    // OpenEnd's first sub-node is a record. Clicking it selects it in the tree before the drag
    // starts there.
    TTreeNode* record = f->ShowPath(OpenEnd)->Item(0);
    const QString id = record->Data.Id;
    f->ClickNode(record);
    QVERIFY(w().BeginDrag(w().tvBaseInfo));
    dropAndChoose(f->Node(Pliers), AsChild);
    QCOMPARE(f->Db().Get(Table, id).parId, PliersId);
}

// The root takes no siblings; a node at the category's deepest level takes no children.
void TestDragDrop::entriesFollowThePasteRules()
{
    QVERIFY(start());
    markThreeOpenEndRows();
    QVERIFY(w().BeginDrag(w().gBaseInfo));
    // On the root only the child entry and Cancel are enabled.
    QCOMPARE(dropAndChoose(f->Node(Root), Cancel), QStringList({ AsChild, Cancel }));
    QVERIFY(w().BeginDrag(w().gBaseInfo));
    // Level 5 is one below the limit of 6, so both entries stay enabled.
    TTreeNode* deepest = f->Node(OpenEnd)->Item(0); // level 5 of at most 6
    QCOMPARE(deepest->Level(), 5);
    QCOMPARE(dropAndChoose(deepest, Cancel), QStringList({ AsSibling, AsChild, Cancel }));
    QVERIFY(f->Db().Column(QStringLiteral("SELECT RecordId FROM MoveJournal")).isEmpty());
}

void TestDragDrop::refusedLikeAPaste()
{
    QVERIFY(start());
    markThreeOpenEndRows();
    QVERIFY(w().BeginDrag(w().gBaseInfo));
    f->TakeMessages();
    // Dropping as a child of OpenEnd, where the rows already are, asks first and is then refused
    // with SamePlaceText.
    dropAndChoose(f->Node(OpenEnd), AsChild);
    const QStringList messages = f->TakeMessages();
    QCOMPARE(messages.size(), 2); // the confirmation, then the refusal
    QCOMPARE(messages[1], TMoveRules::SamePlaceText);
    QVERIFY(w().CutPending()); // as after a refused paste
    QVERIFY(f->Db().Column(QStringLiteral("SELECT RecordId FROM MoveJournal")).isEmpty());
}

void TestDragDrop::cancelKeepsThePendingCut()
{
    QVERIFY(start());
    f->ShowPath(Screwdrivers);
    f->ClickRow(2);
    // Ctrl+C on row 2 leaves a pending cut. BeginDrag then replaces its text, and Cancel must
    // restore the earlier cut.
    f->PressShortcut(w().gBaseInfo, Qt::Key_C);
    const QString pending = w().CutText();
    markThreeOpenEndRows();
    QVERIFY(w().BeginDrag(w().gBaseInfo));
    QVERIFY(w().CutText() != pending);
    dropAndChoose(f->Node(Pliers), Cancel);
    QVERIFY(w().CutPending());
    QCOMPARE(w().CutText(), pending);
}

// The class opens where it is: the branch open before stays open, so nothing above it moves.
void TestDragDrop::restingOnAClassLoadsIt()
{
    QVERIFY(start());
    f->ShowPath(OpenEnd);
    TTreeNode* power = f->Node(PowerTools);
    // PowerTools has not been loaded yet.
    QVERIFY(!power->HasChildren());
    w().tvBaseInfo->scrollTo(w().tvBaseInfoItems->IndexOf(power)); // under the pointer
    const int top = w().tvBaseInfo->visualRect(w().tvBaseInfoItems->IndexOf(power)).top();
    // Calls the hover handler directly, with no delay.
    w().tvBaseInfoDragHover(power);
    QVERIFY(f->Node(Drills));
    QVERIFY(w().tvBaseInfo->IsExpanded(power));
    QVERIFY(w().tvBaseInfo->IsExpanded(f->Node(OpenEnd)));
    // The row's top is unchanged, so loading the class moved nothing above it.
    QCOMPARE(w().tvBaseInfo->visualRect(w().tvBaseInfoItems->IndexOf(power)).top(), top);
}

QTEST_MAIN(TestDragDrop)
#include "TestDragDrop.moc"

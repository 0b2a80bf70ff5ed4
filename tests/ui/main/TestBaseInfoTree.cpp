/*
 * Tests the base-info tree model and its view. Each slot builds its own Sample, a small fixed tree
 * made with AddNode and watched by a QAbstractItemModelTester, so no state carries over from one
 * slot to the next. The model slots check parent and row bookkeeping, bulk insertion from a
 * TTreeNodeBatch, the top-to-bottom order of lookups by id, and records that are held as text
 * until asked for. The view slots attach a TBaseInfoTree through SetTreeModel, then drive
 * selection, expansion, horizontal scrolling and synthetic drag events against it. The data-driven
 * slots read their columns from the matching _data function with QFETCH.
 */
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TDragSource.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a NodeData from UTF-8 literals with an empty first field. Roots leave parId at its empty
// default.
NodeData Data(const char* caption, const char* id, const char* parId = "")
{
    return { QString(), QString::fromUtf8(caption), QString::fromUtf8(id), QString::fromUtf8(parId) };
}

// Each id is parId followed by the index zero-padded to five digits, so parId "B" with i = 7 gives
// "B00007" and i = 49999 gives "B49999". The caption equals the id and every entry is a Record, so
// lookups by id can address any of them.
TTreeNodeBatch Records(int count, const QString& parId)
{
    TTreeNodeBatch nodes;
    for (int i = 0; i < count; ++i) {
        const QString id = parId + QString::number(i).rightJustified(5, u'0');
        nodes.Add(QString(), id, id, parId, TTreeNode::Record);
    }
    return nodes;
}

// R1 { A { A1 { a } }, B }, R2 { C }, built as the window builds it.
struct Sample {
    // The model is declared before the tester, so it is built before the tester takes its address
    // and is destroyed after it.
    TBaseInfoTreeModel model;
    // In QtTest mode any inconsistency the tester sees in the model fails the running test,
    // instead of only being logged.
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::QtTest };
    TTreeNode *R1, *A, *A1, *a, *B, *R2, *C;

    // Both roots go in first, then children per parent in tree order, which gives R1 row 0, R2 row
    // 1, A row 0 and B row 1 under R1.
    Sample()
    {
        R1 = model.AddNode(nullptr, Data("R1", "R1"), TTreeNode::ClosedClass);
        R2 = model.AddNode(nullptr, Data("R2", "R2"), TTreeNode::ClosedClass);
        A = model.AddNode(R1, Data("A", "A", "R1"), TTreeNode::ClosedClass);
        B = model.AddNode(R1, Data("B", "B", "R1"), TTreeNode::ClosedClass);
        A1 = model.AddNode(A, Data("A1", "A1", "A"), TTreeNode::ClosedClass);
        a = model.AddNode(A1, Data("a", "a", "A1"), TTreeNode::Record);
        C = model.AddNode(R2, Data("C", "C", "R2"), TTreeNode::ClosedClass);
    }
    // Searches the seven sample nodes by caption and returns null when none matches. An empty name
    // therefore gives null, and drops relies on that to aim below the rows. Nodes added later in a
    // test are not searched.
    TTreeNode* Node(const QString& name) const
    {
        for (TTreeNode* node : { R1, A, A1, a, B, R2, C })
            if (node->Text() == name)
                return node;
        return nullptr;
    }
};

} // namespace

class TestBaseInfoTree : public QObject {
    Q_OBJECT

private slots:
    void structure();
    void bulkRebuild();
    void findById();
    void recordsKeptAsText();
    void picturesAndFlags();
    void singleExpand_data();
    void singleExpand();
    void selectionLeavesDeletedNodes();
    void longNamesScrollInsteadOfEliding();
    void drops_data();
    void drops();
    void dragRestingOnANode();
};

void TestBaseInfoTree::structure()
{
    Sample s;
    // Levels count from 0 at the roots: R1 is 0, A is 1, A1 is 2 and a is 3.
    QCOMPARE(s.model.RootCount(), 2);
    QCOMPARE(s.a->Level(), 3);
    QCOMPARE(s.a->Parent(), s.A1);
    QCOMPARE(s.B->Index(), 1);
    QVERIFY(s.R1->IsAncestorOf(s.a));
    QVERIFY(!s.B->IsAncestorOf(s.a));
    const QModelIndex a = s.model.IndexOf(s.a);
    QCOMPARE(a.data().toString(), QStringLiteral("a"));
    // Going up two parents from a's index lands on A's index, so the model's parent chain matches
    // the node tree.
    QCOMPARE(s.model.NodeOf(a.parent().parent()), s.A);
    QVERIFY(!s.model.IndexOf(s.R2).parent().isValid());

    // This removes the whole subtree, not only R1's direct children, which is why a, two levels
    // down, is no longer found by id.
    s.model.DeleteChildren(s.R1);
    QCOMPARE(s.model.rowCount(s.model.IndexOf(s.R1)), 0);
    QCOMPARE(s.model.FindNodeById(QStringLiteral("a")), nullptr);
    s.model.Clear();
    QVERIFY(s.model.IsEmpty());
    QCOMPARE(s.model.FindNodeById(QStringLiteral("C")), nullptr);
}

// The rebuild of a class's sub-nodes: everything out, then all new ones in one insertion.
void TestBaseInfoTree::bulkRebuild()
{
    Sample s;
    // One rowsInserted signal for 50000 rows shows that AddNodes reports the whole batch as a
    // single insertion.
    QSignalSpy inserted(&s.model, &QAbstractItemModel::rowsInserted);
    s.model.AddNodes(s.B, Records(50000, QStringLiteral("B")));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(s.B->Count(), 50000);
    // The last node's Index equals its row, so positions are set across the whole batch.
    QCOMPARE(s.B->Item(49999)->Index(), 49999);
    QCOMPARE(s.model.FindChildById(s.B, QStringLiteral("B49999")), s.B->Item(49999));
    s.model.DeleteChildren(s.B);
    // After the rebuild only three records exist, so B00004 from the old batch must be gone while
    // B00002 resolves to the new node.
    s.model.AddNodes(s.B, Records(3, QStringLiteral("B")));
    QCOMPARE(s.B->Count(), 3);
    QCOMPARE(s.model.FindNodeById(QStringLiteral("B00004")), nullptr);
    QCOMPARE(s.model.FindNodeById(QStringLiteral("B00002")), s.B->Item(2));
}

// A stale copy of a record may stay elsewhere until that part is reloaded: the first one top to
// bottom wins, each node before its sub-nodes.
void TestBaseInfoTree::findById()
{
    Sample s;
    // Three nodes share the id x. late sits under C in the R2 branch, deep under A1, and shallow
    // directly under R1 but added after A and B.
    TTreeNode* late = s.model.AddNode(s.C, Data("x2", "x", "C"), TTreeNode::Record);
    TTreeNode* deep = s.model.AddNode(s.a->Parent(), Data("x1", "x", "A1"), TTreeNode::Record);
    TTreeNode* shallow = s.model.AddNode(s.R1, Data("x0", "x", "R1"), TTreeNode::Record);
    // Lookup goes depth-first, each node before its sub-nodes. R1's children run A, B, x0, and A's
    // branch holds x1, so deep wins even though shallow sits higher.
    QCOMPARE(s.model.FindNodeById(QStringLiteral("x")), deep);
    // FindChildById looks only at the direct children of the given node.
    QCOMPARE(s.model.FindChildById(s.R1, QStringLiteral("x")), shallow);
    QCOMPARE(s.model.FindChildById(s.B, QStringLiteral("x")), nullptr);
    QCOMPARE(s.model.FindNodeById(QStringLiteral("X")), nullptr); // ids compare exactly
    s.model.DeleteChildren(s.R1);
    // With R1's subtree gone, only the copy under C remains.
    QCOMPARE(s.model.FindNodeById(QStringLiteral("x")), late);
    QCOMPARE(s.model.FindNodeById(QStringLiteral("R1")), s.R1);
}

// Records enter as text and become nodes when asked for; made or not, a record is found as a node
// would be and answers with one model index and its own data. B gets a batch of records around a
// class (one record with another parent id), a record added alone, then a second batch.
void TestBaseInfoTree::recordsKeptAsText()
{
    using namespace Qt::StringLiterals;
    Sample s;
    TTreeNodeBatch first;
    // Arguments are extra, caption, id, parent id and kind. Row 2 has parent id X although it is
    // placed under B, and row 3 repeats the id b0.
    first.Add(u"e0", u"b0", u"b0", u"B", TTreeNode::Record);
    first.Add(u"e1", u"K", u"K", u"B", TTreeNode::ClosedClass);
    first.Add(u"e2", u"b2", u"b2", u"X", TTreeNode::Record);
    first.Add(u"e3", u"b0 again", u"b0", u"B", TTreeNode::Record);
    s.model.AddNodes(s.B, std::move(first));
    // A single node appended between the two batches becomes row 4. The second batch then fills
    // rows 5 and 6.
    s.model.AddNode(s.B, Data("n", "n", "B"), TTreeNode::Record);
    TTreeNodeBatch second;
    second.Add(u"e5", u"m", u"m", u"B", TTreeNode::Record);
    second.Add(u"e6", u"b2 again", u"b2", u"B", TTreeNode::Record);
    s.model.AddNodes(s.B, std::move(second));
    s.model.AddNode(s.C, Data("b0 in C", "b0", "C"), TTreeNode::Record);
    s.model.AddNode(s.A1, Data("m in A1", "m", "A1"), TTreeNode::Record);

    // Top to bottom: B's record comes before C's node, A1's node before B's record.
    QCOMPARE(s.model.FindNodeById(u"b0"_s)->Text(), u"b0"_s);
    QCOMPARE(s.model.FindNodeById(u"m"_s)->Text(), u"m in A1"_s);
    // Among B's children the first duplicate wins: b0 is row 0, not row 3. b2 is found at row 2
    // despite its parent id X, so placement decides, not the ParId field.
    QCOMPARE(s.model.FindChildById(s.B, u"b0"_s), s.B->Item(0));
    QCOMPARE(s.model.FindChildById(s.B, u"b2"_s), s.B->Item(2));
    QCOMPARE(s.model.FindChildById(s.B, u"m"_s), s.B->Item(5));
    QCOMPARE(s.model.FindChildById(s.B, u"n"_s), s.B->Item(4));
    QCOMPARE(s.model.FindChildById(s.B, u"K"_s), s.B->Item(1));

    // Walks each row of B through the Qt model interface and checks that index, node and data
    // agree, for lazily made and directly added nodes alike.
    const QModelIndex b = s.model.IndexOf(s.B);
    const QStringList captions { u"b0"_s, u"K"_s, u"b2"_s, u"b0 again"_s, u"n"_s, u"m"_s, u"b2 again"_s };
    const QStringList parIds { u"B"_s, u"B"_s, u"X"_s, u"B"_s, u"B"_s, u"B"_s, u"B"_s };
    QCOMPARE(s.B->Count(), captions.size());
    for (int row = 0; row < captions.size(); ++row) {
        const QModelIndex index = s.model.index(row, 0, b);
        QCOMPARE(index.data().toString(), captions[row]);
        // Only row 1, the class K, may have children. Every record row carries
        // ItemNeverHasChildren.
        QCOMPARE(bool(s.model.flags(index) & Qt::ItemNeverHasChildren), row != 1);
        TTreeNode* node = s.model.NodeOf(index);
        QCOMPARE(node, s.B->Item(row));
        // NodeOf and IndexOf must round-trip to the same index.
        QCOMPARE(s.model.IndexOf(node), index);
        QCOMPARE(node->Parent(), s.B);
        QCOMPARE(node->Index(), row);
        QCOMPARE(node->Text(), captions[row]);
        // ParId is kept as given, so row 2 still reads X.
        QCOMPARE(node->Data.ParId, parIds[row]);
        QCOMPARE(node->IsRecord(), row != 1);
    }
    // Extra holds the first argument passed to Add.
    QCOMPARE(s.B->Item(3)->Data.Extra, u"e3"_s);

    TTreeNodeBatch roots;
    roots.Add(u"", u"r", u"r", u"", TTreeNode::Record);
    // A batch under a null parent becomes top-level rows, appended after R1 and R2, so r lands in
    // row 2.
    s.model.AddNodes(nullptr, std::move(roots));
    TTreeNode* root = s.model.FindChildById(nullptr, u"r"_s);
    QCOMPARE(root->Parent(), nullptr);
    QCOMPARE(s.model.IndexOf(root), s.model.index(2, 0));

    s.model.DeleteChildren(s.B);
    QCOMPARE(s.model.FindNodeById(u"b2"_s), nullptr);
    s.model.Clear();
    QCOMPARE(s.model.FindNodeById(u"r"_s), nullptr);
}

void TestBaseInfoTree::picturesAndFlags()
{
    Sample s;
    QSignalSpy changed(&s.model, &QAbstractItemModel::dataChanged);
    // The same picture is set twice but only one dataChanged is expected, so an unchanged value
    // emits nothing.
    s.model.SetImageIndex(s.A, TTreeNode::OpenClass, TTreeNode::OpenClass);
    s.model.SetImageIndex(s.A, TTreeNode::OpenClass, TTreeNode::OpenClass);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(s.A->ImageIndex, int(TTreeNode::OpenClass));
    // Records carry ItemNeverHasChildren, while the class B does not, even though it has no
    // children.
    QVERIFY(s.model.flags(s.model.IndexOf(s.a)) & Qt::ItemNeverHasChildren);
    QVERIFY(!(s.model.flags(s.model.IndexOf(s.B)) & Qt::ItemNeverHasChildren));
    QVERIFY(s.a->IsRecord());
    QVERIFY(!s.A->IsRecord());
}

void TestBaseInfoTree::singleExpand_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("selections");
    QTest::addColumn<QStringList>("expanded");
    const auto list
        = [](const char* names) { return QString::fromUtf8(names).split(u' ', Qt::SkipEmptyParts); };
    // Selections are applied in order. The expected list names the nodes left open afterwards, in
    // the order R1 A A1 a B R2 C.
    QTest::newRow("selecting opens the node and its way down") << true << list("A1") << list("R1 A A1");
    QTest::newRow("a sibling closes the branch up to the shared parent")
        << true << list("a B") << list("R1 B");
    QTest::newRow("another root closes the whole branch") << true << list("A1 R2") << list("R2");
    QTest::newRow("a node below keeps the way open") << true << list("A A1") << list("R1 A A1");
    QTest::newRow("back up closes the node selected before") << true << list("A1 A") << list("R1 A");
    // With the mode off the expected list is empty: selecting A1 and then R2 leaves no node open
    // at all.
    QTest::newRow("without the mode nothing closes") << false << list("A1 R2") << QStringList();
}

void TestBaseInfoTree::singleExpand()
{
    QFETCH(bool, on);
    QFETCH(QStringList, selections);
    QFETCH(QStringList, expanded);
    Sample s;
    TBaseInfoTree view;
    view.SetTreeModel(&s.model);
    view.SetSingleExpand(on);
    for (const QString& name : selections)
        view.SetSelected(s.Node(name));
    QStringList open;
    // Walking the nodes in this fixed order makes open comparable with the expected list.
    for (TTreeNode* node : { s.R1, s.A, s.A1, s.a, s.B, s.R2, s.C }) {
        if (view.IsExpanded(node))
            open.append(node->Text());
    }
    QCOMPARE(open, expanded);
    // Whatever was opened or closed, the last node selected is the current one.
    QCOMPARE(view.Selected(), s.Node(selections.last()));
}

// Rebuilding the sub-nodes of a node that holds the selection hands the selection to that node
// and leaves the node open.
void TestBaseInfoTree::selectionLeavesDeletedNodes()
{
    Sample s;
    TBaseInfoTree view;
    view.SetTreeModel(&s.model);
    view.SetSingleExpand(true);
    // a lies inside R1's subtree, so the deletion below removes the selected node.
    view.SetSelected(s.a);
    s.model.DeleteChildren(s.R1);
    QCOMPARE(view.Selected(), s.R1);
    QVERIFY(view.IsExpanded(s.R1));
    // The restructuring state must be over once DeleteChildren returns.
    QVERIFY(!s.model.Restructuring());
    s.model.AddNodes(s.R1, Records(2, QStringLiteral("R1")));
    // Checks through QTreeView's own isExpanded, on the model index, that R1 is still open after
    // new rows are inserted.
    QVERIFY(view.isExpanded(s.model.IndexOf(s.R1)));
}

// A class name wider than the tree is shown whole, reached with the horizontal scroll bar.
void TestBaseInfoTree::longNamesScrollInsteadOfEliding()
{
    Sample s;
    const QString longName = QStringLiteral("五金工具及配件（含进口与国产手动、电动、气动工具）");
    s.model.AddNode(
        s.R2, NodeData { {}, longName, QStringLiteral("D"), QStringLiteral("R2") }, TTreeNode::ClosedClass);
    TBaseInfoTree view;
    view.SetTreeModel(&s.model);
    // 160 pixels is too narrow for the long caption, so it can only fit by scrolling.
    view.resize(160, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetSelected(s.Node(QStringLiteral("C")));
    view.Expand(s.R2, false);
    // Waits for the layout to give the scroll bar a range.
    QTRY_VERIFY(view.horizontalScrollBar()->maximum() > 0);
    const QModelIndex index = s.model.IndexOf(s.R2->Item(1));
    QCOMPARE(index.data().toString(), longName);
    // The item is at least as wide as the full text, so the caption is not elided.
    QVERIFY(view.visualRect(index).right() - view.visualRect(index).left()
        >= view.fontMetrics().horizontalAdvance(longName));
}

namespace {

// Sends a drag over the view to the centre of node's row (or below the last row) and drops it;
// whether the view took it.
bool DragAndDrop(TBaseInfoTree& view, TTreeNode* node, const QString& mimeType)
{
    QMimeData data;
    data.setData(mimeType, QByteArray());
    // For a null node the point is 5 pixels in and 3 pixels above the viewport's bottom edge,
    // below the last row of this small tree.
    const QPoint at = node ? view.visualRect(view.TreeModel()->IndexOf(node)).center()
                           : QPoint(5, view.viewport()->height() - 3);
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    // Both the move and the drop must be accepted. Acceptance of the enter event is not checked.
    return move.isAccepted() && drop.isAccepted();
}

} // namespace

// Only our own rows are taken, and only on a node.
void TestBaseInfoTree::drops_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<bool>("taken");

    QTest::newRow("on a class") << QStringLiteral("B") << TDragSource::MimeType << true;
    QTest::newRow("on a root") << QStringLiteral("R2") << TDragSource::MimeType << true;
    // An empty target makes Sample::Node return null, so the drop aims below the rows.
    QTest::newRow("below the nodes") << QString() << TDragSource::MimeType << false;
    QTest::newRow("text from elsewhere") << QStringLiteral("B") << QStringLiteral("text/plain") << false;
}

void TestBaseInfoTree::drops()
{
    QFETCH(QString, target);
    QFETCH(QString, mimeType);
    QFETCH(bool, taken);
    Sample s;
    TBaseInfoTree view;
    view.SetTreeModel(&s.model);
    view.resize(200, 300);
    // Expands everything so that B, under R1, has a visible row to aim at.
    view.expandAll();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QList<TTreeNode*> dropped;
    connect(
        &view, &TBaseInfoTree::OnDragDrop, this, [&](TTreeNode* on, const QPoint&) { dropped.append(on); });
    TTreeNode* node = s.Node(target);
    QCOMPARE(DragAndDrop(view, node, mimeType), taken);
    // OnDragDrop must fire exactly once, with the target node, and only when the drop was taken.
    QCOMPARE(dropped, taken ? QList<TTreeNode*> { node } : QList<TTreeNode*> {});
}

void TestBaseInfoTree::dragRestingOnANode()
{
    Sample s;
    TBaseInfoTree view;
    view.SetTreeModel(&s.model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QList<TTreeNode*> rested;
    connect(&view, &TBaseInfoTree::OnDragHover, this, [&](TTreeNode* on) { rested.append(on); });
    QMimeData data;
    data.setData(TDragSource::MimeType, QByteArray());
    // Only an enter and a move are sent, with no drop, so the pointer rests over R2.
    const QPoint at = view.visualRect(s.model.IndexOf(s.R2)).center();
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    // The hover signal comes after a delay, so this polls for up to 3000 ms and expects exactly
    // one report, for R2.
    QTRY_COMPARE_WITH_TIMEOUT(rested, QList<TTreeNode*> { s.R2 }, 3000);
}

QTEST_MAIN(TestBaseInfoTree)
#include "TestBaseInfoTree.moc"

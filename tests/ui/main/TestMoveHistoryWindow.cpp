// The move history from the main window against a real bksvr: the paste journals one batch, the
// 搬移记录 window lists it and its records, its undo previews, asks, restores and reloads the
// tree, a record moved since blocks it with the reason, the CSV export keeps the Chinese, and
// the menu entry is disabled (with why) when the server has no history.
#include "controls/TSupGrids.h"
#include "data/TMoveHistory.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TMoveBatchModel.h"
#include "ui/main/TMoveBatchRowModel.h"
#include "ui/main/TfmMoveHistory.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace DemoGoods;
using namespace Qt::StringLiterals;

class TestMoveHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        batchTester.reset();
        rowTester.reset();
        f.reset();
    }
    void menuEntry();
    void pasteIsOneBatch();
    void undoRestoresAndReloads();
    void blockedUndoSaysWhy();
    void exportKeepsTheChinese();
    void longHistoryLoadsPageByPage();

private:
    bool start();
    // Cuts rows 2..6 of 开口扳手 and pastes them under 电钻; their ids.
    QStringList pasteFiveRecords();
    TfmMoveHistory& openHistory();
    QStringList hierarchy() const
    {
        return f->Db().Column(u"SELECT TypeId || '|' || ParId || '|' || Level || '|' || HasChild FROM Goods"
                              u" ORDER BY TypeId"_s);
    }

    std::unique_ptr<MainFixture> f;
    std::unique_ptr<QAbstractItemModelTester> batchTester, rowTester;
};

bool TestMoveHistoryWindow::start()
{
    f = std::make_unique<MainFixture>();
    QString error;
    if (!f->Start({}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    f->ChooseCategory(0);
    return true;
}

QStringList TestMoveHistoryWindow::pasteFiveRecords()
{
    f->ShowPath(OpenEnd);
    QStringList ids;
    for (int row = 2; row <= 6; ++row)
        ids.append(f->GridId(row));
    f->ClickRow(2);
    f->ShiftClickRow(6);
    f->PressShortcut(f->Window().gBaseInfo, Qt::Key_C);
    f->ShowPath(Drills);
    f->PressShortcut(f->Window().tvBaseInfo, Qt::Key_S);
    f->TakeMessages();
    return ids;
}

// Opened from the menu entry, as the operator opens it.
TfmMoveHistory& TestMoveHistoryWindow::openHistory()
{
    f->Window().UpdateActions();
    f->Window().acMoveHistory->trigger();
    TfmMoveHistory* form = f->Window().findChild<TfmMoveHistory*>();
    Q_ASSERT(form);
    batchTester = std::make_unique<QAbstractItemModelTester>(form->FBatches);
    rowTester = std::make_unique<QAbstractItemModelTester>(form->FRows);
    return *form;
}

void TestMoveHistoryWindow::menuEntry()
{
    QVERIFY(start());
    TfmMain& w = f->Window();
    QVERIFY(w.miOperation->actions().contains(w.acMoveHistory));
    QCOMPARE(w.acMoveHistory->text(), u"搬移记录"_s);
    QCOMPARE(w.acMoveHistory->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    for (QAction* other : w.actions())
        if (other != w.acMoveHistory)
            QVERIFY(other->shortcut() != w.acMoveHistory->shortcut());
    w.UpdateActions();
    QVERIFY(w.acMoveHistory->isEnabled());

    // Ctrl+H opens the window over the main window.
    f->PressShortcut(w.tvBaseInfo, Qt::Key_H);
    auto* opened = w.findChild<TfmMoveHistory*>();
    QVERIFY(opened);
    QVERIFY(opened->isVisible());
    QCOMPARE(opened->windowTitle(), u"搬移记录"_s);
    delete opened;

    // Without the server's history calls (here: no server at all) the entry says why it is off.
    f->Dm().cnNet->Close();
    w.UpdateActions();
    QVERIFY(!w.acMoveHistory->isEnabled());
    QCOMPARE(w.acMoveHistory->toolTip(), TMoveHistory::UnsupportedText());
}

void TestMoveHistoryWindow::pasteIsOneBatch()
{
    QVERIFY(start());
    const QStringList ids = pasteFiveRecords();
    QCOMPARE(f->Db().Column(u"SELECT RecordId FROM MoveJournal ORDER BY Seq"_s), ids);
    QCOMPARE(
        f->Db().Count(u"SELECT count(DISTINCT BatchId) FROM MoveJournal WHERE BatchId IS NOT NULL"_s), 1);
    QCOMPARE(
        f->Db().Column(u"SELECT Category || '|' || Destination || '|' || PlannedCount FROM MoveBatches"_s),
        QStringList { u"商品|“%1”的下一级|5"_s.arg(Drills) });
    // The window's shows it.
    TfmMoveHistory& h = openHistory();
    QCOMPARE(h.FBatches->rowCount(), 1);
    QCOMPARE(h.FBatches->CellText(0, TMoveBatchModel::Moved), u"5"_s);
    QCOMPARE(h.FBatches->CellText(0, TMoveBatchModel::Category), u"商品"_s);
    QCOMPARE(h.FRows->rowCount(), 5);
    QCOMPARE(h.FRows->CellText(0, TMoveBatchRowModel::OldParent), u"开口扳手"_s);
    QCOMPARE(h.FRows->CellText(0, TMoveBatchRowModel::NewParent), u"电钻"_s);
    QCOMPARE(h.FRows->CellText(0, TMoveBatchRowModel::Level), u"5→4"_s);
    QCOMPARE(h.FRows->headerData(0, Qt::Horizontal).toString(), u"编号"_s);
    QVERIFY(h.btnUndo->isEnabled());
}

void TestMoveHistoryWindow::undoRestoresAndReloads()
{
    QVERIFY(start());
    const QStringList before = hierarchy();
    const QStringList ids = pasteFiveRecords();
    // The grid shows 电钻's parent now; the undo must bring the records back into 开口扳手.
    f->ShowPath(OpenEnd);
    QCOMPARE(f->GridRow(ids[0]), -1);

    TfmMoveHistory& h = openHistory();
    f->Messages().answers = { true };
    h.UndoSelected();
    const QStringList shown = f->TakeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], u"第 1 批共搬移 5 条记录，全部可以搬回原位置。\r确认撤销这批搬移吗？"_s);
    QCOMPARE(shown[1], u"已撤销第 1 批搬移：5 条记录已搬回原位置（本次撤销记为第 2 批）。"_s);
    QCOMPARE(hierarchy(), before);
    QString report;
    QCOMPARE(f->Server().check(&report), 0);

    // The list shows both batches; the undone one cannot be undone again.
    QCOMPARE(h.FBatches->rowCount(), 2);
    QCOMPARE(h.FBatches->CellText(1, TMoveBatchModel::State), u"已由第 2 批撤销"_s);
    h.SelectBatch(1);
    QVERIFY(!h.btnUndo->isEnabled());
    // The main window reloaded around 开口扳手: its records are back in the grid.
    f->ShowPath(OpenEnd);
    QVERIFY(f->GridRow(ids[0]) > 0);
}

void TestMoveHistoryWindow::blockedUndoSaysWhy()
{
    QVERIFY(start());
    const QStringList ids = pasteFiveRecords();
    // Someone else moves one of them on.
    f->Dm().MoveBaseInfoNode(Table, ids[1], DrillsId, ScrewdriversId, 4);
    const QStringList meddled = hierarchy();

    TfmMoveHistory& h = openHistory();
    h.UndoSelected();
    const QStringList shown = f->TakeMessages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(u"第 1 批共 5 条记录，其中 1 条已不能搬回原位置，撤销没有执行："_s),
        qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(u"：记录已被再次搬移"_s), qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(h.FRows->CellText(1, TMoveBatchRowModel::Name)), qPrintable(shown[0]));
    QCOMPARE(hierarchy(), meddled);
    QCOMPARE(f->Db().Count(u"SELECT count(*) FROM MoveBatches WHERE UndoneBy IS NOT NULL"_s), 0);
}

void TestMoveHistoryWindow::exportKeepsTheChinese()
{
    QVERIFY(start());
    pasteFiveRecords();
    TfmMoveHistory& h = openHistory();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"记录.csv"_s);
    QString suggested;
    h.AskCsvFileName = [&](const QString& name) {
        suggested = name;
        return file;
    };
    h.ExportRows();
    QCOMPARE(suggested, u"搬移记录-第1批.csv"_s);
    QCOMPARE(f->TakeMessages(), QStringList { u"已将 5 条记录导出到“%1”。"_s.arg(file) });
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], u"编号,名称,原上级,新上级,级数"_s);
    QCOMPARE(lines[1].section(u',', 2), u"开口扳手,电钻,5→4"_s);
    QCOMPARE(lines[1].section(u',', 1, 1), h.FRows->CellText(0, TMoveBatchRowModel::Name));

    // Cancelled: nothing written, nothing said.
    h.AskCsvFileName = [](const QString&) { return QString(); };
    h.ExportRows();
    QCOMPARE(f->TakeMessages(), QStringList());
}

void TestMoveHistoryWindow::longHistoryLoadsPageByPage()
{
    QVERIFY(start());
    const int batches = 2 * TMoveHistory::BatchPage + 30;
    for (int i = 0; i < batches; ++i) {
        f->Dm().MoveHistory.BeginBatch(Table, u"商品"_s, u"x"_s, 0);
        f->Dm().MoveHistory.EndBatch();
    }
    TfmMoveHistory& h = openHistory();
    QCOMPARE(h.FBatches->rowCount(), TMoveHistory::BatchPage);
    QCOMPARE(h.FBatches->CellText(0, TMoveBatchModel::Id), QString::number(batches));
    // Scrolling to the end brings the next page.
    h.tvBatches->scrollToBottom();
    QCOMPARE(h.FBatches->rowCount(), 2 * TMoveHistory::BatchPage);
    h.FBatches->LoadAll();
    QCOMPARE(h.FBatches->rowCount(), batches);
    QVERIFY(!h.FBatches->HasMore());

    // The category filter: no batch of partners.
    h.cbCategory->setCurrentIndex(2);
    h.Query();
    QCOMPARE(h.FBatches->rowCount(), 0);
    QVERIFY(!h.btnUndo->isEnabled());
    QVERIFY(!h.btnExport->isEnabled());
}

QTEST_MAIN(TestMoveHistoryWindow)
#include "TestMoveHistoryWindow.moc"

// The move history through the data module against a real bksvr: a pasted batch undone leaves the
// whole table as before and `bksvr --check` passing; a record moved by a second client blocks the
// undo; an undo can be undone; a server killed during an undo leaves all of it or none; a server
// without the calls is detected by a probe and costs the paste nothing.
#include "DataTestEnv.h"
#include "FakeAppServer.h"
#include "base/Exception.h"
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"
#include "tests/support/TestRandom.h"

#include <QtTest>
#include <csignal>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// The account set every client connects to. `Fixture` opens its `.db` file directly in the
// server's data directory.
const QString AccountSet = u"ZT001"_s;
const QString HandTools = u"0000100001"_s;
const QString PowerTools = u"0000100002"_s; // level 2
const QString Electrical = u"00002"_s; // level 1
const QString Record = u"000010000100004"_s;
const QString SiblingRecord = u"000010000100005"_s;
const QString Wrenches = u"000010000100001"_s; // a class with two levels below

// One record to move and the parent it is moved away from, which `paste` passes as the old parent.
struct Cut {
    QString id, parId;
};

// Reads the server's SQLite file read-only beside the running server, so the tests judge the table
// itself rather than what the client reports.
class Fixture {
public:
    explicit Fixture(BksvrProcess& server)
        : server(server)
    {
    }

    // Every goods row's place in the hierarchy, read from the file.
    QStringList hierarchy() const
    {
        QString error;
        auto db = SqliteConnection::open(
            server.dataDir() + u"/"_s + AccountSet + u".db"_s, SqliteConnection::ReadOnly, &error);
        SqliteStatement q(
            db->handle(), u"SELECT TypeId, ParId, Level, HasChild FROM Goods ORDER BY TypeId"_s);
        QStringList rows;
        // Each row becomes "TypeId|ParId|Level|HasChild" in `TypeId` order, so two snapshots are
        // equal only when every goods row keeps its parent, level and child flag.
        while (q.step())
            rows << u"%1|%2|%3|%4"_s.arg(q.text(0), q.text(1), q.text(2), q.text(3));
        return rows;
    }

    // Up to `count` leaf rows whose parent is not `parId`, in `TypeId` order, skipping ids
    // beginning with 99999, which the move rules treat as protected. Every returned record can
    // therefore be pasted under `parId`.
    QList<Cut> leavesOutside(const QString& parId, int count) const
    {
        QString error;
        auto db = SqliteConnection::open(
            server.dataDir() + u"/"_s + AccountSet + u".db"_s, SqliteConnection::ReadOnly, &error);
        SqliteStatement q(db->handle(),
            u"SELECT TypeId, ParId FROM Goods WHERE HasChild = 0 AND ParId <> ?1 AND TypeId NOT LIKE '99999%'"
            u" ORDER BY TypeId LIMIT ?2"_s);
        q.bind(1, parId).bind(2, qint64(count));
        QList<Cut> cut;
        while (q.step())
            cut.append(Cut { q.text(0), q.text(1) });
        return cut;
    }

    BksvrProcess& server;
};

// The paste as the main window runs it: a batch around one move per record.
qint64 paste(TdmMain& dm, const QList<Cut>& cut, const QString& newParId, int level)
{
    // The moves issued before `EndBatch` are recorded under the returned id. Against a server that
    // supports the history the test expects a positive id; `serverWithoutHistory` expects 0 when
    // it does not.
    const qint64 batch
        = dm.MoveHistory.BeginBatch(u"Goods"_s, u"商品"_s, u"全部商品\\五金工具"_s, int(cut.size()));
    for (const Cut& c : cut)
        dm.MoveBaseInfoNode(u"Goods"_s, c.id, c.parId, newParId, level);
    dm.MoveHistory.EndBatch();
    return batch;
}

// Logs on under a workstation name; `pasteUndoAndUndoOfTheUndo` finds that name stored on the
// batch.
void logOn(TdmMain& dm, const QString& workstation)
{
    QVariantList args { workstation, u"127.0.0.1"_s, QString() };
    dm.cnNet->AppServer()->Call(u"ConnectDb"_s, args);
}
}

class TestMoveHistoryServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pasteUndoAndUndoOfTheUndo();
    void secondClientBlocksTheUndo();
    void killDuringUndoLeavesAllOrNone();
    void serverWithoutHistory();

private:
    std::unique_ptr<DataTestEnv> env;
};

// One environment serves every test. The move configuration is written before any client connects.
void TestMoveHistoryServer::initTestCase()
{
    env = std::make_unique<DataTestEnv>();
    env->writeMoveConfig();
}

// Moves two records and a class with two levels below it under 电动工具. Undoing the batch must
// restore every row exactly and pass the server check, and undoing that undo must bring back the
// pasted state. Each undo is a new batch with a larger id.
void TestMoveHistoryServer::pasteUndoAndUndoOfTheUndo()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
    Fixture f(server);
    auto dm = env->connect(server.port(), AccountSet);
    logOn(*dm, u"CASHIER-PC"_s);
    QVERIFY(dm->MoveHistory.Supported());

    const QStringList before = f.hierarchy();
    const QList<Cut> cut { { Record, HandTools }, { SiblingRecord, HandTools }, { Wrenches, HandTools } };
    const qint64 batch = paste(*dm, cut, PowerTools, 3);
    QVERIFY(batch > 0);
    const QStringList pasted = f.hierarchy();

    // The list is newest first: below, [2] is the paste, [1] its undo and [0] the undo of the
    // undo.
    QList<TMoveBatch> batches = dm->MoveHistory.Batches({}, 0);
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches[0].Id, batch);
    QCOMPARE(batches[0].Moved, 3);
    QCOMPARE(batches[0].Workstation, u"CASHIER-PC"_s);
    QCOMPARE(batches[0].Category, u"商品"_s);
    // Rows come back in the order the records were moved, so the class is the third.
    const QList<TMoveBatchRow> rows = dm->MoveHistory.Rows(batch, 0);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].Id, Wrenches);
    QCOMPARE(rows[2].Name, u"扳手"_s);
    QCOMPARE(rows[2].OldParName, u"手动工具"_s);
    QCOMPARE(rows[2].NewParName, u"电动工具"_s);

    // A preview counts rows and blocked rows but changes no data, as the unchanged hierarchy
    // shows.
    const TUndoReport preview = dm->MoveHistory.PreviewUndo(batch);
    QCOMPARE(preview.Total, 3);
    QCOMPARE(preview.Blocked, 0);
    QCOMPARE(f.hierarchy(), pasted);

    const TUndoReport undone = dm->MoveHistory.Undo(batch);
    QVERIFY(undone.UndoBatchId > batch);
    QCOMPARE(f.hierarchy(), before);
    QString report;
    // 0 from `check` means the server's own consistency check passed.
    QCOMPARE(server.check(&report), 0);

    QVERIFY(dm->MoveHistory.Undo(undone.UndoBatchId).UndoBatchId > undone.UndoBatchId);
    QCOMPARE(f.hierarchy(), pasted);
    QCOMPARE(server.check(&report), 0);

    batches = dm->MoveHistory.Batches({}, 0);
    QCOMPARE(batches.size(), 3);
    QCOMPARE(batches[1].UndoOf, batch);
    QCOMPARE(batches[1].UndoneBy, batches[0].Id);
    QCOMPARE(batches[2].UndoneBy, batches[1].Id);
    QCOMPARE(batches[0].Moved, 3);
    // The paste already has `UndoneBy` set, so a second undo of it must raise; the test matches
    // part of the message.
    try {
        dm->MoveHistory.Undo(batch);
        QFAIL("a batch was undone twice");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(u"不能再次撤销"_s), qPrintable(e.message()));
    }
}

// After the paste, a second client moves one of the two records again. The preview names that row
// as blocked with its reason, and the undo then moves nothing, not even the unblocked record. It
// returns batch id 0 and leaves the table as the second client left it.
void TestMoveHistoryServer::secondClientBlocksTheUndo()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
    Fixture f(server);
    auto dm = env->connect(server.port(), AccountSet);
    const qint64 batch = paste(*dm, { { Record, HandTools }, { SiblingRecord, HandTools } }, PowerTools, 3);
    QVERIFY(batch > 0);

    auto other = env->connect(server.port(), AccountSet);
    other->MoveBaseInfoNode(u"Goods"_s, SiblingRecord, PowerTools, Electrical, 2);
    const QStringList meddled = f.hierarchy();

    const TUndoReport preview = dm->MoveHistory.PreviewUndo(batch);
    QCOMPARE(preview.Total, 2);
    QCOMPARE(preview.Blocked, 1);
    QCOMPARE(preview.BlockedRows.size(), 1);
    QCOMPARE(preview.BlockedRows[0].Id, SiblingRecord);
    QCOMPARE(preview.BlockedRows[0].Reason, u"记录已被再次搬移"_s);

    const TUndoReport refused = dm->MoveHistory.Undo(batch);
    QCOMPARE(refused.UndoBatchId, 0);
    QCOMPARE(refused.Blocked, 1);
    QCOMPARE(f.hierarchy(), meddled);
    QCOMPARE(dm->MoveHistory.Batches({}, 0).value(0).UndoneBy, 0);
}

// Pastes 1000 leaves, then kills the server while it undoes them: round r waits 5 + 40·r ms plus
// `TestRandom::bounded(20)`, so round 2 waits 85 ms or more. Each round restarts the server first
// except the first. The loop stops after the first round that finds the undo complete, or after
// four rounds. Whatever the timing, the table must be either fully pasted or fully restored and
// must pass the server check.
void TestMoveHistoryServer::killDuringUndoLeavesAllOrNone()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error, 3000), qPrintable(error));
    Fixture f(server);
    const QStringList before = f.hierarchy();
    const QList<Cut> cut = f.leavesOutside(PowerTools, 1000);
    QCOMPARE(cut.size(), 1000);
    qint64 batch = 0;
    {
        // The pasting client lives only in this block, so it is gone before any server is killed.
        auto dm = env->connect(server.port(), AccountSet);
        batch = paste(*dm, cut, PowerTools, 3);
    }
    const QStringList pasted = f.hierarchy();
    QVERIFY(pasted != before);

    int whole = 0, none = 0;
    for (int round = 0; round < 4 && whole == 0; ++round) {
        if (round > 0)
            QVERIFY2(server.restart({}, &error), qPrintable(error));
        auto dm = env->connect(server.port(), AccountSet);
        const int delayMs = 5 + round * 40 + TestRandom::bounded(20);
        std::jthread killer([pid = server.pid(), delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid_t(pid), SIGKILL);
        });
        // A killed server makes the call fail. Either outcome is judged below by reading the file,
        // not by what the call returned.
        try {
            dm->MoveHistory.Undo(batch);
        } catch (const Exception&) {
        }
        // Waits until the signal has been sent, even when the undo returned before the delay ran
        // out.
        killer.join();
        server.kill();
        const QStringList after = f.hierarchy();
        QVERIFY2(after == before || after == pasted, "an undo was left half done");
        // A round counts as whole also when the undo finished before the kill landed.
        ++(after == before ? whole : none);
        QString report;
        QCOMPARE(server.check(&report), 0);
    }
    qInfo("kills during the undo: %d left none of it, %d all of it", none, whole);
}

// A fake server that answers `ExecSP` by echoing its arguments and rejects every other call.
// `Supported()` is asked twice but the version probe goes out once, and the paste returns batch 0
// with the move as its only call.
void TestMoveHistoryServer::serverWithoutHistory()
{
    QStringList calls;
    FakeAppServer fake([&](const WireMessage& call) {
        calls << call.operation;
        if (call.operation == u"ExecSP")
            return FakeAppServer::Answer { { FakeAppServer::Result(call, 0, call.args) } };
        return FakeAppServer::Answer { { FakeAppServer::Error(call, u"Unknown name."_s) } };
    });
    auto dm = env->connect(fake.port());
    QVERIFY(!dm->MoveHistory.Supported());
    QVERIFY(!dm->MoveHistory.Supported());
    QCOMPARE(paste(*dm, { { Record, HandTools } }, PowerTools, 3), 0);
    QCOMPARE(calls, QStringList({ u"MoveHistoryVersion"_s, u"ExecSP"_s }));
}

QTEST_GUILESS_MAIN(TestMoveHistoryServer)
#include "TestMoveHistoryServer.moc"

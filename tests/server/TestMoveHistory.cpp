// Batches of moves on a real demo account set: the history lists them, an undo puts every record
// back (the whole table as before), anything that moved the records since blocks the undo and
// nothing changes, an undo can itself be undone, and older account sets gain the batch column.
#include "DemoFolder.h"
#include "server/HierarchyCheck.h"
#include "server/MoveBatches.h"
#include "server/MoveHistoryCalls.h"
#include "server/MoveNodeProcedure.h"
#include "server/SqliteStatement.h"
#include "server/UndoBatch.h"

#include <QDate>
#include <QTest>

using namespace Qt::StringLiterals;
using D = DemoFolder;

namespace {
// The client identity passed to every batch, move and call in these tests; the history checks its
// computer name at column 2 of a batch row.
const ClientInfo Client { u"127.0.0.1"_s, u"CASHIER-PC"_s };

// The hierarchy columns of every goods row.
QStringList hierarchy(DemoFolder& demo)
{
    // The read goes through demo.raw(), a plain connection apart from the session, so it sees only
    // what the session has committed. Ordering by TypeId lets two snapshots be compared row by
    // row, each row joined as "TypeId|ParId|Level|HasChild".
    auto raw = demo.raw();
    SqliteStatement q(raw->handle(), u"SELECT TypeId, ParId, Level, HasChild FROM Goods ORDER BY TypeId"_s);
    QStringList rows;
    while (q.step())
        rows << u"%1|%2|%3|%4"_s.arg(q.text(0), q.text(1), q.text(2), q.text(3));
    return rows;
}

// One moveNode call: the record, the parent it is expected to sit under now, the destination, and
// the new level, which must be the destination's level plus one.
struct Move {
    QString id, oldPar, newPar;
    int level;
};

// Record and its sibling record and the class 扳手 (with everything below it) from 手动工具 to 电动工具.
const QList<Move> Paste { { D::Record, D::HandTools, D::PowerTools, 3 },
    { D::SiblingRecord, D::HandTools, D::PowerTools, 3 }, { D::Wrenches, D::HandTools, D::PowerTools, 3 } };

// Opens a batch on Goods, announcing the move count, and makes it the session's current batch so
// each moveNode journals under it. On the first move that returns a nonzero code it returns 0 at
// once, so callers test batch > 0.
qint64 paste(AccountSetDb& db, const QList<Move>& moves)
{
    QString error, newId;
    const qint64 batch = db.batches().open(
        Client, u"Goods"_s, u"商品"_s, u"全部商品\\五金工具\\电动工具"_s, int(moves.size()), 0, &error);
    // Set before the loop, because a move made while no batch is current journals with a null
    // BatchId, as movesOutsideABatchJournalAsBefore shows.
    db.setCurrentBatch(batch);
    for (const Move& m : moves)
        if (db.moveNode(u"Goods"_s, m.id, m.oldPar, m.newPar, m.level, &newId, Client, &error) != 0)
            return 0;
    // Cleared afterwards so moves made later by the test are not counted in this batch.
    db.setCurrentBatch(0);
    return batch;
}

// The call's result; null when refused.
QVariant call(AccountSetDb* db, const QString& op, const QVariantList& args, QString* error = nullptr)
{
    // Builds the same Call message the dispatcher would receive and runs it through
    // MoveHistoryCalls::run. A null db stands for a session with no account set open.
    WireMessage message;
    message.type = WireMessage::Type::Call;
    message.operation = op;
    message.args = args;
    const MoveHistoryCalls::Outcome outcome = MoveHistoryCalls::run(message, db, Client);
    if (error)
        *error = outcome.error;
    // A refused call yields a null QVariant, so tests can use isNull(). The error text is copied
    // whether or not the call succeeded.
    return outcome.ok ? outcome.result : QVariant();
}

QStringList blockedReasons(const UndoBatch::Report& report)
{
    // Each blocked row is a list with the record id at index 1 and the reason at index 2; they are
    // joined with one space to match the "id reason" strings in the _data table.
    QStringList reasons;
    for (const QVariant& row : report.blockedRows)
        reasons << row.toList().value(1).toString() + u' ' + row.toList().value(2).toString();
    return reasons;
}
}

class TestMoveHistory : public QObject {
    Q_OBJECT

private slots:
    void undoRestoresTheWholeTable();
    void blockedUndoChangesNothing_data();
    void blockedUndoChangesNothing();
    void historyListsFiltersAndPages();
    void movesOutsideABatchJournalAsBefore();
    void olderAccountSetGainsTheBatchColumn();
    void badCallsAreRefused_data();
    void badCallsAreRefused();
};

void TestMoveHistory::undoRestoresTheWholeTable()
{
    DemoFolder demo;
    auto db = demo.open();
    const QStringList before = hierarchy(demo);
    const qint64 batch = paste(*db, Paste);
    QVERIFY(batch > 0);
    const QStringList pasted = hierarchy(demo);
    QVERIFY(pasted != before);

    UndoBatch::Report report;
    QString error;
    // Taken before the preview so the comparison below proves a preview writes nothing.
    const QByteArray digest = demo.digest();
    QVERIFY2(db->undo().preview(batch, Client, &report, &error), qPrintable(error));
    QCOMPARE(report.total, 3);
    QCOMPARE(report.blocked, 0);
    // A preview creates no batch, so the report's undo batch stays 0.
    QCOMPARE(report.undoBatchId, 0);
    QCOMPARE(demo.digest(), digest);

    QVERIFY2(db->undo().undo(batch, Client, &report, &error), qPrintable(error));
    // A real undo records itself as a new batch, whose id is greater than the undone batch's.
    QVERIFY(report.undoBatchId > batch);
    QCOMPARE(hierarchy(demo), before);
    QCOMPARE(HierarchyCheck::checkDatabase(*demo.raw()), QStringList());
    // The undo is a batch of its own, newest move first.
    QCOMPARE(demo.count(u"SELECT count(*) FROM MoveJournal WHERE BatchId = %1"_s.arg(report.undoBatchId)), 3);
    // Wrenches is the third move in Paste, so holding the lowest Seq of the undo batch shows the
    // moves are reversed last first.
    QCOMPARE(demo.count(u"SELECT count(*) FROM MoveJournal WHERE BatchId = %1 AND RecordId = '%2' AND Seq = "
                        u"(SELECT min(Seq) FROM MoveJournal WHERE BatchId = %1)"_s.arg(report.undoBatchId)
                            .arg(D::Wrenches)),
        1);

    // A batch that has already been undone is refused a second time, and the refusal names why.
    QVERIFY(!db->undo().undo(batch, Client, &report, &error));
    QVERIFY2(error.contains(u"不能再次撤销"_s), qPrintable(error));

    // The undo batch is the newest, so it holds the largest id. Undoing it replays the paste, and
    // the table must match the pasted snapshot exactly.
    const qint64 undoBatch = demo.count(u"SELECT max(BatchId) FROM MoveBatches"_s);
    QVERIFY2(db->undo().undo(undoBatch, Client, &report, &error), qPrintable(error));
    QCOMPARE(hierarchy(demo), pasted);
    QCOMPARE(HierarchyCheck::checkDatabase(*demo.raw()), QStringList());
}

void TestMoveHistory::blockedUndoChangesNothing_data()
{
    QTest::addColumn<QString>("sql"); // run on a plain connection after the paste, or empty
    QTest::addColumn<QStringList>("move"); // id, old parent, new parent, level: a later move, or empty
    QTest::addColumn<QString>("blocked"); // "record-id reason" among the report's rows

    const QString none;
    const QStringList noMove;
    // Each row changes the records after the paste in one way, through either raw SQL or a later
    // move. The third column is one of the report's blocked rows. For example, "destination sank a
    // level" moves 电动工具 to level 3 under 手动工具, so Record, pasted at level 3, now sits at level 4
    // and no longer matches its journalled level.
    QTest::newRow("moved again by someone else")
        << none << QStringList { D::SiblingRecord, D::PowerTools, D::Electrical, u"2"_s }
        << D::SiblingRecord + u" 记录已被再次搬移"_s;
    QTest::newRow("record deleted") << u"DELETE FROM Goods WHERE TypeId = '%1'"_s.arg(D::Record) << noMove
                                    << D::Record + u" 记录已被删除"_s;
    QTest::newRow("old parent gone") << u"DELETE FROM Goods WHERE TypeId = '%1'"_s.arg(D::HandTools) << noMove
                                     << D::Record + u" 原上级已不存在"_s;
    QTest::newRow("destination sank a level")
        << none << QStringList { D::PowerTools, D::Tools, D::HandTools, u"3"_s }
        << D::Record + u" 记录的级数已改变"_s;
    // With 扳手 now under 电动工具, putting 手动工具 under 扳手 means undoing 扳手 back into 手动工具 would place 扳手
    // below itself.
    QTest::newRow("old parent now below the class")
        << none << QStringList { D::HandTools, D::Tools, D::Wrenches, u"4"_s }
        << D::Wrenches + u" 原上级现在位于该记录之下"_s;
    // 手动工具 is lifted to level 1 under the root, so Record could no longer return to it at the
    // journalled level 3.
    QTest::newRow("old parent's level changed")
        << none << QStringList { D::HandTools, D::Tools, D::Root, u"1"_s }
        << D::Record + u" 原上级的级数已改变"_s;
}

void TestMoveHistory::blockedUndoChangesNothing()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, move);
    QFETCH(QString, blocked);

    DemoFolder demo;
    auto db = demo.open();
    const qint64 batch = paste(*db, Paste);
    QVERIFY(batch > 0);
    QString error, newId;
    if (!sql.isEmpty())
        QVERIFY2(demo.raw()->exec(sql, &error), qPrintable(error));
    if (!move.isEmpty())
        QCOMPARE(
            db->moveNode(u"Goods"_s, move[0], move[1], move[2], move[3].toInt(), &newId, Client, &error), 0);
    // Taken after the later changes and before the preview and undo, so the comparison at the end
    // proves a blocked undo writes nothing at all.
    const QByteArray digest = demo.digest();

    UndoBatch::Report preview, report;
    QVERIFY2(db->undo().preview(batch, Client, &preview, &error), qPrintable(error));
    QVERIFY2(blockedReasons(preview).contains(blocked), qPrintable(blockedReasons(preview).join(u", "_s)));
    // A blocked undo still returns true. Its refusal shows only as undo batch 0, with the same
    // blocked rows the preview listed.
    QVERIFY2(db->undo().undo(batch, Client, &report, &error), qPrintable(error));
    QCOMPARE(report.undoBatchId, 0);
    QCOMPARE(report.blocked, preview.blocked);
    QCOMPARE(blockedReasons(report), blockedReasons(preview));
    QCOMPARE(demo.digest(), digest);
}

void TestMoveHistory::historyListsFiltersAndPages()
{
    DemoFolder demo;
    auto db = demo.open();
    QList<qint64> batches;
    for (int i = 0; i < 3; ++i) {
        // Batches alternate direction: 0 and 2 move Record to 电动工具, and 1 moves it back. Each
        // batch is therefore a valid move from where the one before left Record.
        const bool there = i % 2 == 0;
        batches << paste(*db,
            { { D::Record, there ? D::HandTools : D::PowerTools, there ? D::PowerTools : D::HandTools, 3 } });
    }
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);

    // The arguments are table, from-date, to-date, offset and limit. The lambda keeps only column
    // 0, the batch id, of each row.
    auto ids = [&](const QString& table, const QString& from, const QString& to, int offset, int limit) {
        QList<qint64> found;
        QString error;
        for (const QVariant& row :
            call(db.get(), u"GetMoveBatches"_s, { table, from, to, offset, limit }, &error).toList())
            found << row.toList().value(0).toLongLong();
        return found;
    };
    const QList<qint64> newestFirst { batches[2], batches[1], batches[0] };
    QCOMPARE(ids(QString(), QString(), QString(), 0, 100), newestFirst);
    // The table filter matches "goods" whatever its case. A range that starts and ends today
    // includes today's batches.
    QCOMPARE(ids(u"goods"_s, today, today, 0, 100), newestFirst);
    QCOMPARE(ids(u"Customers"_s, QString(), QString(), 0, 100), QList<qint64>());
    QCOMPARE(ids(QString(), tomorrow, QString(), 0, 100), QList<qint64>());
    QCOMPARE(ids(QString(), QString(), yesterday, 0, 100), QList<qint64>());
    // Offset 1 with limit 1 skips the newest batch, leaving the middle one.
    QCOMPARE(ids(QString(), QString(), QString(), 1, 1), QList<qint64>({ batches[1] }));

    // Offset 2 in newest-first order is the oldest batch. Its row carries the computer name at
    // index 2, the table at 4, the label at 5 and the move count at 7.
    const QVariantList first
        = call(db.get(), u"GetMoveBatches"_s, { QString(), QString(), QString(), 2, 1 }).toList();
    QCOMPARE(first.size(), 1);
    const QVariantList batch = first[0].toList();
    QCOMPARE(batch.value(2).toString(), u"CASHIER-PC"_s);
    QCOMPARE(batch.value(4).toString(), u"Goods"_s);
    QCOMPARE(batch.value(5).toString(), u"商品"_s);
    QCOMPARE(batch.value(7).toLongLong(), 1);

    // A batch row runs: record id, user code, full name, old parent id and name, new parent id and
    // name, old level, new level. Names are looked up live from Goods.
    const QVariantList rows = call(db.get(), u"GetMoveBatchRows"_s, { batches[0], 0, 100 }).toList();
    QCOMPARE(rows.size(), 1);
    auto raw = demo.raw();
    SqliteStatement names(raw->handle(), u"SELECT UserCode, FullName FROM Goods WHERE TypeId = ?1"_s);
    QVERIFY(names.bind(1, D::Record).step());
    const QString code = names.text(0), name = names.text(1);
    names.reset();
    QVERIFY(names.bind(1, D::HandTools).step());
    const QString handTools = names.text(1);
    const QVariantList row = rows[0].toList();
    QCOMPARE(row.mid(1, 4), QVariantList({ D::Record, code, name, D::HandTools }));
    QCOMPARE(row.value(5).toString(), handTools);
    QCOMPARE(row.value(6).toString(), D::PowerTools);
    QCOMPARE(row.value(7).toString(), u"电动工具"_s);
    QCOMPARE(row.mid(8), QVariantList({ qint64(3), qint64(3) }));
    // An offset past the batch's only row gives an empty list, not a refusal.
    QCOMPARE(call(db.get(), u"GetMoveBatchRows"_s, { batches[0], 1, 100 }).toList(), QVariantList());
}

void TestMoveHistory::movesOutsideABatchJournalAsBefore()
{
    DemoFolder demo;
    auto db = demo.open();
    const qint64 batch = paste(*db, { Paste[0] });
    QString newId, error;
    // This move comes after paste cleared the current batch, so it journals with a null BatchId.
    QCOMPARE(
        db->moveNode(u"Goods"_s, D::SiblingRecord, D::HandTools, D::PowerTools, 3, &newId, Client, &error),
        0);
    QCOMPARE(demo.count(u"SELECT count(*) FROM MoveJournal WHERE BatchId IS NULL"_s), 1);
    QCOMPARE(demo.count(u"SELECT count(*) FROM MoveJournal WHERE BatchId = %1"_s.arg(batch)), 1);
    // A batch left open by a client that went away ends with its session's account set.
    QVERIFY(call(db.get(), u"BeginMoveBatch"_s, { u"Goods"_s, u"商品"_s, u"x"_s, 1 }).toLongLong() > batch);
    db = demo.open();
    QCOMPARE(
        db->moveNode(u"Goods"_s, D::SiblingRecord, D::PowerTools, D::HandTools, 3, &newId, Client, &error),
        0);
    QCOMPARE(demo.count(u"SELECT count(*) FROM MoveJournal WHERE BatchId IS NULL"_s), 2);
}

void TestMoveHistory::olderAccountSetGainsTheBatchColumn()
{
    DemoFolder demo;
    QString error;
    {
        auto raw = demo.raw();
        // Removes the batch table, its index and the BatchId column, then adds a journal row of
        // its own. The file now looks like an account set from before batches existed.
        QVERIFY2(
            raw->exec(u"DROP TABLE MoveBatches; DROP INDEX IX_MoveJournal_BatchId;"
                      u" ALTER TABLE MoveJournal DROP COLUMN BatchId;"
                      u" INSERT INTO MoveJournal (MovedAt, TableName, RecordId, OldParId, NewParId, OldLevel,"
                      u" NewLevel) VALUES ('2020-01-01T00:00:00.000', 'Goods', 'x', 'a', 'b', 1, 1)"_s,
                &error),
            qPrintable(error));
    }
    auto db = demo.open();
    QVERIFY2(db, qPrintable(error));
    // A second open must find the column already added and open anyway.
    auto again = demo.open(); // a second session finds the column there
    QVERIFY(again);
    const qint64 batch = paste(*db, { Paste[0] });
    QVERIFY(batch > 0);
    // The older row survives the upgrade with a null BatchId, beside the new batch's own row.
    QCOMPARE(demo.count(u"SELECT count(*) FROM MoveJournal WHERE BatchId IS NULL AND RecordId = 'x'"_s), 1);
    QCOMPARE(demo.count(u"SELECT count(*) FROM MoveJournal WHERE BatchId = %1"_s.arg(batch)), 1);
    QCOMPARE(HierarchyCheck::checkDatabase(*demo.raw()), QStringList());
}

void TestMoveHistory::badCallsAreRefused_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("accountSet");
    QTest::addColumn<QString>("error");

    QTest::newRow("no account set") << u"GetMoveBatches"_s
                                    << QVariantList { QString(), QString(), QString(), 0, 10 } << false
                                    << u"尚未打开账套，请先选择账套"_s;
    // "1" as text is refused even though it reads as a number: a batch id must arrive as an
    // integer.
    QTest::newRow("batch id as text")
        << u"UndoMoveBatch"_s << QVariantList { u"1"_s } << true
        << u"UndoMoveBatch 的第 1 个参数应为1 到 9223372036854775807 之间的整数"_s;
    QTest::newRow("unknown batch") << u"PreviewUndoMoveBatch"_s << QVariantList { 99 } << true
                                   << u"没有第 99 批搬移记录"_s;
    QTest::newRow("rows of an unknown batch")
        << u"GetMoveBatchRows"_s << QVariantList { 99, 0, 10 } << true << u"没有第 99 批搬移记录"_s;
    // A page limit of 5000 is over the maximum of 1000.
    QTest::newRow("page too long") << u"GetMoveBatches"_s
                                   << QVariantList { QString(), QString(), QString(), 0, 5000 } << true
                                   << u"GetMoveBatches 的第 5 个参数应为1 到 1000 之间的整数"_s;
    // The date must be yyyy-MM-dd, so a day-first date is refused.
    QTest::newRow("no date") << u"GetMoveBatches"_s
                             << QVariantList { QString(), u"13/12/2026"_s, QString(), 0, 5 } << true
                             << u"GetMoveBatches 的第 2 个参数应为日期（yyyy-MM-dd）"_s;
    QTest::newRow("batch on no base-information table")
        << u"BeginMoveBatch"_s << QVariantList { u"MoveJournal"_s, u"x"_s, u"y"_s, 1 } << true
        << u"“MoveJournal”不是基本信息表"_s;
    // With no arguments at all, the first missing argument is the one reported.
    QTest::newRow("missing arguments")
        << u"BeginMoveBatch"_s << QVariantList {} << true << u"BeginMoveBatch 的第 1 个参数应为文本"_s;
}

void TestMoveHistory::badCallsAreRefused()
{
    QFETCH(QString, op);
    QFETCH(QVariantList, args);
    QFETCH(bool, accountSet);
    QFETCH(QString, error);

    DemoFolder demo;
    auto db = demo.open();
    const QByteArray digest = demo.digest();
    QString refusal;
    // Passing null in place of the session reproduces a call made before any account set is open.
    QVERIFY(call(accountSet ? db.get() : nullptr, op, args, &refusal).isNull());
    QCOMPARE(refusal, error);
    // Every refusal leaves the account set byte for byte as it was.
    QCOMPARE(demo.digest(), digest);
}

QTEST_GUILESS_MAIN(TestMoveHistory)
#include "TestMoveHistory.moc"

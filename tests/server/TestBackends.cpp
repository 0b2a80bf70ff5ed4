// The server's contract on both back ends from one table of cases: move codes, queries and their
// refusals, backups, the move history and its undo, the query of a client that left; and on
// PostgreSQL two servers with clients moving and undoing at once in one account set.
#include "tests/support/BksvrProcess.h"
#include "tests/support/PgCluster.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"
#include "wire/WireError.h"

#include <QBuffer>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// Leaf goods count passed to every demo build and server start, so both back ends serve the same
// amount of data.
constexpr int Goods = 300;
// Demo goods classes and records (ids fixed by the demo's outline).
const QString Root = u"00000"_s, Tools = u"00001"_s, HandTools = u"0000100001"_s,
              Wrenches = u"000010000100001"_s, Record = u"000010000100004"_s,
              SiblingRecord = u"000010000100005"_s, PowerTools = u"0000100002"_s, Electrical = u"00002"_s,
              Woks = u"00003000020000100001"_s;

// Packs one stored-procedure parameter as a seven-element list: name, value, type code 3 for Int
// values and 1 for everything else, then four zeros.
QVariant param(const QString& name, const QVariant& value)
{
    return QVariantList { name, value, value.typeId() == QMetaType::Int ? 3 : 1, 0, 0, 0, 0 };
}

// Calls P_BaseInfo_MoveNode;1 through ExecSP with the parameter names exactly as written,
// including an empty @szNewID, and returns the procedure's integer result: 0 when moved, a
// negative code when refused.
int move(WireClient& client, const QString& table, const QString& id, const QString& oldPar,
    const QString& newPar, int level)
{
    const QVariantList packed { param(u"@szDBName"_s, table), param(u"@szOldId"_s, id),
        param(u"@szOldParId"_s, oldPar), param(u"@szNewParid"_s, newPar), param(u"@NewLeveal"_s, level),
        param(u"@szNewID"_s, QString()) };
    return client.call(u"ExecSP"_s, { u"P_BaseInfo_MoveNode;1"_s, packed, QVariant() }).result.toInt();
}

// Connects with the default GUID, logs on with a client name and address passed by reference, then
// selects ZT001; the name and address come back later in the move-batch listings.
void logOn(WireClient& client, const BksvrProcess& server)
{
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    QVariantList args { u"PG-TEST"_s, u"127.0.0.1"_s, QString() };
    client.callByRef(u"ConnectDb"_s, args);
    client.call(u"ChangeDb"_s, { u"ZT001"_s });
}

// Every goods row's place in the hierarchy, read through the wire.
QStringList hierarchy(WireClient& client)
{
    // Uses SetQuerySQL then the pv_qry_Open provider, the same path as any client query; ordering
    // by TypeId makes two snapshots equal only when every row's parent, level and HasChild match.
    client.call(u"SetQuerySQL"_s, { u"SELECT TypeId, ParId, Level, HasChild FROM Goods ORDER BY TypeId"_s });
    QStringList rows;
    for (const QVariantList& row : client.openProvider(u"pv_qry_Open"_s).rows)
        rows << u"%1|%2|%3|%4"_s.arg(
            row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return rows;
}

// The operator's text of a refused call; empty when it was not refused.
QString refusal(WireClient& client, const QString& op, const QVariantList& args)
{
    // Only WireError is caught; any other exception passes on to the test.
    try {
        client.call(op, args);
    } catch (const WireError& e) {
        return e.message();
    }
    return {};
}

// `bksvr --check` of what server serves; 0 when it passed.
int check(const QStringList& backend, const BksvrProcess& server, QString* output)
{
    // For SQLite, whose back-end argument list is empty, the check needs the server's data folder
    // as its argument; the --pg arguments already name the catalogue.
    QStringList args = backend + QStringList { u"--check"_s };
    if (backend.isEmpty())
        args << server.dataDir();
    return BksvrProcess::run(args, output);
}

QString psql(const QString& conninfo, const QString& sql)
{
    QProcess p;
    // psql with -Atc prints bare unaligned tuples, so a single value comes back as plain text; the
    // wait is capped at 60 seconds and the output trimmed.
    p.start(u"psql"_s, { conninfo, u"-Atc"_s, sql });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
}

// Each data-driven slot runs once on SQLite and once on PostgreSQL; history and
// queryOfAGoneClientIsStopped reuse contract's rows.
class TestBackends : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contract_data();
    void contract();
    void history_data() { contract_data(); }
    void history();
    void queryOfAGoneClientIsStopped_data() { contract_data(); }
    void queryOfAGoneClientIsStopped();
    void concurrentServersLoseNoMove();

private:
    // A fresh demo on the back end; extra arguments for bksvr (empty for SQLite).
    QStringList freshDemo(bool pg, QString* conninfo = nullptr);
    // One PostgreSQL cluster, started in initTestCase and shared by every slot.
    PgCluster cluster;
    // Numbers the catalogue databases, so each fresh PostgreSQL demo gets one of its own.
    int catalogues = 0;
};

void TestBackends::initTestCase()
{
    QString error;
    QVERIFY2(cluster.start(&error), qPrintable(error));
}

QStringList TestBackends::freshDemo(bool pg, QString* conninfo)
{
    // For SQLite no arguments are needed and nothing is built here.
    if (!pg)
        return {};
    // Each call names a new catalogue database (catalogue1, catalogue2 and so on), so no two cases
    // share PostgreSQL state.
    const QString info = cluster.conninfo(u"catalogue%1"_s.arg(++catalogues));
    QString output;
    const int code = BksvrProcess::run(
        { u"--pg"_s, info, u"--init-demo"_s, u"--goods"_s, QString::number(Goods) }, &output);
    // A failed --init-demo is only logged here, not failed.
    if (code != 0)
        qWarning().noquote() << output;
    if (conninfo)
        *conninfo = info;
    return { u"--pg"_s, info };
}

void TestBackends::contract_data()
{
    QTest::addColumn<bool>("pg");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

void TestBackends::contract()
{
    QFETCH(bool, pg);
    const QStringList backend = freshDemo(pg);
    BksvrProcess server;
    QString error;
    // A one-second query limit lets the runaway query below be stopped quickly.
    QVERIFY2(server.start(backend + QStringList { u"--query-seconds"_s, u"1"_s }, &error, Goods),
        qPrintable(error));
    WireClient client;
    logOn(client, server);

    // Each row names the case, the move's arguments and the code the server must answer.
    struct Move {
        const char* what;
        QString table, id, oldPar, newPar;
        int level, code;
    };
    // In order: the last one moves.
    const QList<Move> moves {
        { "not a base-information table", u"Nope"_s, Record, HandTools, PowerTools, 3, -1 },
        { "missing record", u"Goods"_s, u"XXXX"_s, HandTools, PowerTools, 3, -2 },
        { "stale parent", u"goods"_s, Record, Tools, PowerTools, 3, -3 },
        { "missing destination", u"Goods"_s, Record, HandTools, u"99998"_s, 3, -4 },
        { "cycle", u"Goods"_s, Tools, Root, HandTools, 3, -5 },
        { "beyond the depth", u"Goods"_s, HandTools, Tools, Woks, 5, -6 },
        { "level mismatch", u"Goods"_s, Record, HandTools, PowerTools, 5, -7 },
        { "root", u"Goods"_s, Root, QString(), Tools, 2, -8 },
        { "moved", u"Goods"_s, Wrenches, HandTools, Electrical, 2, 0 },
    };
    // Only the last row changes data: Wrenches leaves HandTools for Electrical and becomes level
    // 2, so every refused row before it still meets the unchanged demo tree; the lower-case goods
    // row shows table names match regardless of case.
    for (const Move& m : moves)
        QVERIFY2(move(client, m.table, m.id, m.oldPar, m.newPar, m.level) == m.code, m.what);

    // Records under Wrenches must now be at level 3, and Electrical must show HasChild 1; with
    // SELECT * the column is found by its name, not its position.
    client.call(u"SetQuerySQL"_s,
        { u"SELECT TypeId, ParId, Level FROM Goods WHERE ParId = '%1' ORDER BY TypeId"_s.arg(Wrenches) });
    const WireTable below = client.openProvider(u"pv_qry_Open"_s);
    QCOMPARE(below.fields, QStringList({ u"TypeId"_s, u"ParId"_s, u"Level"_s }));
    QVERIFY(!below.rows.isEmpty());
    QCOMPARE(below.rows.first().value(2).toLongLong(), 3); // the subtree followed its class up a level
    client.call(u"SetQuerySQL"_s, { u"SELECT * FROM Goods WHERE TypeId = '%1'"_s.arg(Electrical) });
    const WireTable star = client.openProvider(u"pv_qry_Open"_s);
    QVERIFY(star.fields.contains(u"HasChild"_s));
    QCOMPARE(star.rows.value(0).value(star.fields.indexOf(u"HasChild"_s)).toLongLong(), 1);
    // Exactly one MoveJournal row, so refused moves wrote nothing.
    client.call(u"SetQuerySQL"_s, { u"SELECT count(*) FROM MoveJournal"_s });
    QCOMPARE(client.openProvider(u"pv_qry_Open"_s).rows.value(0).value(0).toLongLong(), 1);

    // Refused in Chinese on both back ends; their English goes to the server's log.
    static const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
    static const QRegularExpression englishWords(u"[A-Za-z]+ [a-z]+ [a-z]+"_s);
    // A write, a second statement after SELECT, DDL, a misspelled keyword, an unknown table and an
    // unknown column must each be refused; the message must contain a CJK character and no run of
    // three Latin words.
    for (const QString& refused : { u"UPDATE Goods SET Level = 0"_s, u"SELECT 1; DELETE FROM Goods"_s,
             u"DROP TABLE Goods"_s, u"SELEC 1"_s, u"SELECT * FROM Goodz"_s, u"SELECT Nope FROM Goods"_s }) {
        client.call(u"SetQuerySQL"_s, { refused });
        try {
            client.openProvider(u"pv_qry_Open"_s);
            QFAIL(qPrintable(u"ran: "_s + refused));
        } catch (const WireError& e) {
            QVERIFY2(e.message().contains(chinese) && !e.message().contains(englishWords),
                qPrintable(e.message()));
        }
    }
    // An endless recursive query must be stopped by the one-second limit with the same fixed
    // message on both back ends, and the whole attempt must finish within ten seconds.
    client.call(u"SetQuerySQL"_s,
        { u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r"_s });
    QElapsedTimer runaway;
    runaway.start();
    try {
        client.openProvider(u"pv_qry_Open"_s);
        QFAIL("a runaway query ran to its end");
    } catch (const WireError& e) {
        QCOMPARE(e.message(), u"查询运行时间过长，已被中止"_s); // the same words on both back ends
    }
    QVERIFY(runaway.elapsed() < 10000);
    // The same client then runs a normal query, so the abort left the session usable.
    client.call(u"SetQuerySQL"_s, { u"SELECT count(*) FROM Goods"_s });
    QCOMPARE(client.openProvider(u"pv_qry_Open"_s).rows.size(), 1); // the session still works

    // The first backup named b1 answers 0 and a second with the same name answers -1, but a name
    // with ../ raises a WireError rather than a code.
    QCOMPARE(
        client.call(u"BackupDatabase"_s, { u"ZT001"_s, u"b1"_s, QString(), QVariant() }).result.toInt(), 0);
    QCOMPARE(
        client.call(u"BackupDatabase"_s, { u"ZT001"_s, u"b1"_s, QString(), QVariant() }).result.toInt(), -1);
    QVERIFY_THROWS_EXCEPTION(
        WireError, client.call(u"BackupDatabase"_s, { u"ZT001"_s, u"../b2"_s, QString(), QVariant() }));
    // The finished backup is downloaded by name into memory; the ZIP signature PK at the start
    // shows an archive came back.
    QBuffer archive;
    archive.open(QIODevice::WriteOnly);
    const WireDownload download = client.download(u"b1"_s, archive);
    QCOMPARE(download.errorText, QString());
    QVERIFY(archive.data().startsWith("PK"));

    // bksvr --check must pass on the data the server has just changed.
    QString output;
    QVERIFY2(check(backend, server, &output) == 0, qPrintable(output));
}

void TestBackends::history()
{
    QFETCH(bool, pg);
    const QStringList backend = freshDemo(pg);
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start(backend, &error, Goods), qPrintable(error));
    WireClient client, other;
    logOn(client, server);
    logOn(other, server);
    // MoveHistoryVersion must answer 1.
    QCOMPARE(client.call(u"MoveHistoryVersion"_s).result.toInt(), 1);

    const QStringList before = hierarchy(client);
    // BeginMoveBatch accepts the table name in any letter case plus two labels and a level, and
    // returns a positive batch id; every move until EndMoveBatch belongs to that batch.
    const qint64 batch
        = client.call(u"BeginMoveBatch"_s, { u"goods"_s, u"商品"_s, u"全部商品\\电动工具"_s, 3 })
              .result.toLongLong();
    QVERIFY(batch > 0);
    // Record, SiblingRecord and Wrenches go from HandTools to PowerTools inside the batch; the two
    // moves after EndMoveBatch take Record away and back, so the tree ends as the batch left it
    // while the journal gains two unbatched moves.
    for (const QString& id : { Record, SiblingRecord, Wrenches })
        QCOMPARE(move(client, u"Goods"_s, id, HandTools, PowerTools, 3), 0);
    client.call(u"EndMoveBatch"_s);
    QCOMPARE(move(client, u"Goods"_s, Record, PowerTools, HandTools, 3), 0); // outside the batch
    QCOMPARE(move(client, u"Goods"_s, Record, HandTools, PowerTools, 3), 0);
    const QStringList pasted = hierarchy(client);

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    // GetMoveBatches takes a table, a from date, a to date, then 0 and 100; an empty string leaves
    // that filter off.
    auto batches = [&](const QString& table, const QString& from, const QString& to) {
        return client.call(u"GetMoveBatches"_s, { table, from, to, 0, 100 }).result.toList();
    };
    // One batch, listed with the client name and address from logOn and the table in the
    // catalogue's spelling Goods; its last two fields are 0 because it neither undoes nor has been
    // undone.
    QVariantList listed = batches(QString(), QString(), QString());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].toList(),
        QVariantList({ batch, listed[0].toList().value(1), u"PG-TEST"_s, u"127.0.0.1"_s, u"Goods"_s,
            u"商品"_s, u"全部商品\\电动工具"_s, 3, 0, 0 }));
    QVERIFY(listed[0].toList().value(1).toString().startsWith(today));
    // GOODS matches regardless of case, today to today includes today's batch, and another table
    // or a start of tomorrow finds nothing.
    QCOMPARE(batches(u"GOODS"_s, today, today).size(), 1);
    QCOMPARE(batches(u"Customers"_s, QString(), QString()).size(), 0);
    QCOMPARE(batches(QString(), tomorrow, QString()).size(), 0);
    // GetMoveBatchRows lists the batch's three moves in order; the Wrenches row carries its id,
    // its name, its old parent's id and name, its new parent's name, and levels 3 and 3.
    const QVariantList rows = client.call(u"GetMoveBatchRows"_s, { batch, 0, 100 }).result.toList();
    QCOMPARE(rows.size(), 3);
    const QVariantList wrenches = rows[2].toList();
    QCOMPARE(wrenches.value(1).toString(), Wrenches);
    QCOMPARE(wrenches.value(3).toString(), u"扳手"_s);
    QCOMPARE(wrenches.value(4).toString(), HandTools);
    QCOMPARE(wrenches.value(5).toString(), u"手动工具"_s);
    QCOMPARE(wrenches.value(7).toString(), u"电动工具"_s);
    QCOMPARE(wrenches.mid(8), QVariantList({ 3, 3 }));
    // Starting at row 3 of 3 gives an empty list.
    QCOMPARE(client.call(u"GetMoveBatchRows"_s, { batch, 3, 100 }).result.toList(), QVariantList());

    // [undo batch or 0, rows, blocked, blocked rows]
    QCOMPARE(client.call(u"PreviewUndoMoveBatch"_s, { batch }).result.toList().mid(0, 3),
        QVariantList({ 0, 3, 0 }));
    // The preview left the tree exactly as it was.
    QCOMPARE(hierarchy(client), pasted);
    // The other client moves SiblingRecord on to Electrical, so it is no longer where the batch
    // left it; preview and undo both report that one row blocked, citing the journal id from
    // rows[1], and the undo then changes nothing, not even the two unblocked rows.
    QCOMPARE(move(other, u"Goods"_s, SiblingRecord, PowerTools, Electrical, 2), 0);
    const QStringList meddled = hierarchy(client);
    const QVariantList blockedRow { rows[1].toList().value(0), SiblingRecord, u"记录已被再次搬移"_s };
    for (const QString& op : { u"PreviewUndoMoveBatch"_s, u"UndoMoveBatch"_s })
        QCOMPARE(client.call(op, { batch }).result.toList(),
            QVariantList({ 0, 3, 1, QVariantList { QVariant(blockedRow) } }));
    QCOMPARE(hierarchy(client), meddled);
    // Moving SiblingRecord back to PowerTools at level 3 puts it where the batch left it, which
    // unblocks the undo.
    QCOMPARE(move(other, u"Goods"_s, SiblingRecord, Electrical, PowerTools, 3), 0);

    // The undo is a batch of its own with a larger id; it reports 3 rows and none blocked, and the
    // tree returns to its state before the batch.
    const QVariantList undone = client.call(u"UndoMoveBatch"_s, { batch }).result.toList();
    const qint64 undoBatch = undone.value(0).toLongLong();
    QVERIFY(undoBatch > batch);
    QCOMPARE(undone.mid(1), QVariantList({ 3, 0, QVariantList() }));
    QCOMPARE(hierarchy(client), before);
    // The undo is a batch of its own, newest move first, and can itself be undone.
    listed = batches(QString(), QString(), QString());
    // The undo lists first and points back to batch, while batch now points forward to the undo;
    // the undo's first row is Wrenches, the batch's last move.
    QCOMPARE(listed.value(0).toList().value(0).toLongLong(), undoBatch);
    QCOMPARE(listed.value(0).toList().mid(7), QVariantList({ 3, batch, 0 }));
    QCOMPARE(listed.value(1).toList().mid(7), QVariantList({ 3, 0, undoBatch }));
    QCOMPARE(
        client.call(u"GetMoveBatchRows"_s, { undoBatch, 0, 1 }).result.toList().value(0).toList().value(1),
        QVariant(Wrenches));
    // Undoing a batch that was already undone is refused with a message naming both ids, while
    // undoing the undo is allowed and restores the pasted tree.
    QCOMPARE(refusal(client, u"UndoMoveBatch"_s, { batch }),
        u"第 %1 批搬移已由第 %2 批撤销，不能再次撤销"_s.arg(batch).arg(undoBatch));
    const qint64 redo = client.call(u"UndoMoveBatch"_s, { undoBatch }).result.toList().value(0).toLongLong();
    QVERIFY(redo > undoBatch);
    QCOMPARE(hierarchy(client), pasted);
    // Their class sank a level since: every record is deeper than the batch left it.
    QCOMPARE(move(other, u"Goods"_s, PowerTools, Tools, HandTools, 3), 0);
    const QVariantList sunk = client.call(u"PreviewUndoMoveBatch"_s, { redo }).result.toList();
    QCOMPARE(sunk.mid(0, 3), QVariantList({ 0, 3, 3 }));
    QCOMPARE(sunk.value(3).toList().value(0).toList().value(2).toString(), u"记录的级数已改变"_s);
    QCOMPARE(move(other, u"Goods"_s, PowerTools, HandTools, Tools, 2), 0);

    // An unknown batch id is refused by UndoMoveBatch and GetMoveBatchRows alike, and
    // BeginMoveBatch refuses MoveJournal as a table.
    QCOMPARE(refusal(client, u"UndoMoveBatch"_s, { 99999 }), u"没有第 99999 批搬移记录"_s);
    QCOMPARE(refusal(client, u"GetMoveBatchRows"_s, { 99999, 0, 10 }), u"没有第 99999 批搬移记录"_s);
    QCOMPARE(refusal(client, u"BeginMoveBatch"_s, { u"MoveJournal"_s, u"x"_s, u"y"_s, 1 }),
        u"“MoveJournal”不是基本信息表"_s);
    // 15 journal rows: 3 batched, 2 unbatched, 2 by the other client around the blocked undo, 3
    // undone, 3 redone, and 2 moving PowerTools down and back.
    client.call(u"SetQuerySQL"_s, { u"SELECT count(*) FROM MoveJournal"_s });
    QCOMPARE(client.openProvider(u"pv_qry_Open"_s).rows.value(0).value(0).toLongLong(), 15);
    QString output;
    QVERIFY2(check(backend, server, &output) == 0, qPrintable(output));
}

void TestBackends::queryOfAGoneClientIsStopped()
{
    QFETCH(bool, pg);
    BksvrProcess server;
    QString error;
    // The query limit is 60 seconds, so only the client's departure can stop the runaway query
    // within the two seconds allowed.
    QVERIFY2(server.start(freshDemo(pg) + QStringList { u"--query-seconds"_s, u"60"_s }, &error, Goods),
        qPrintable(error));
    WireClient client;
    logOn(client, server);
    client.call(u"SetQuerySQL"_s,
        { u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r"_s });
    // The call gives up after 300 ms and drops the connection, as the tool does on its timeout.
    QVERIFY_THROWS_EXCEPTION(WireError, client.openProvider(u"pv_qry_Open"_s, 300));
    QElapsedTimer clock;
    clock.start();
    // Polls the server log every 20 ms for up to ten seconds for the abort message, prints the
    // delay, then requires it to be under two seconds.
    while (!server.log().contains(u"客户端已断开，查询已被中止"_s) && clock.elapsed() < 10000)
        QTest::qWait(20);
    qInfo("query of a gone client stopped %lld ms after the client left", clock.elapsed());
    QVERIFY2(clock.elapsed() < 2000, qPrintable(server.log()));
}

void TestBackends::concurrentServersLoseNoMove()
{
    QString conninfo;
    const QStringList backend = freshDemo(true, &conninfo);
    // Reads from the catalogue which PostgreSQL database holds ZT001 and puts it into the
    // conninfo's dbname, to reach that account set directly.
    const QString database = psql(conninfo, u"SELECT databasename FROM accountsets WHERE dbname = 'ZT001'"_s);
    QString perSet = conninfo;
    perSet.replace(QRegularExpression(u"dbname=\\S+"_s), u"dbname="_s + database);
    // As in an account set made before the undo: the sessions opening it install the function.
    psql(perSet, u"DROP FUNCTION p_baseinfo_undobatch"_s);
    // The function must be gone before either server opens the set.
    QCOMPARE(psql(perSet, u"SELECT count(*) FROM pg_proc WHERE proname = 'p_baseinfo_undobatch'"_s), u"0"_s);
    // Two server processes on the same catalogue, so the moves below race across processes, not
    // only sessions.
    BksvrProcess first, second;
    QString error;
    QVERIFY2(first.start(backend, &error, Goods), qPrintable(error));
    QVERIFY2(second.start(backend, &error, Goods), qPrintable(error));

    // Two records shuttle each on its own; two classes try to take each other in, which only one
    // order of events may allow.
    struct Shuttle {
        QString id, a, b;
        int levelA, levelB;
    };
    // Record and SiblingRecord shuttle between HandTools and PowerTools or Woks; PowerTools
    // shuttles between Tools and Electrical, while Electrical shuttles between Root and
    // PowerTools, which forms a cycle whenever PowerTools sits under Electrical.
    const QList<Shuttle> shuttles { { Record, HandTools, PowerTools, 3, 3 },
        { SiblingRecord, HandTools, Woks, 3, 5 }, { PowerTools, Tools, Electrical, 2, 2 },
        { Electrical, Root, PowerTools, 1, 3 } };
    // Counts every move answered 0 plus the rows of each undo that ran; it must finally equal the
    // journal's row count.
    std::atomic<int> acknowledged { 0 }, undone { 0 };
    QStringList failures;
    std::mutex failuresLock;
    // Codes -3 to -7 are refusals a race can cause; -1, -2, -8 or any other nonzero code ends the
    // thread as a failure.
    auto refusedOnly
        = [](int code) { return code == -3 || code == -4 || code == -5 || code == -6 || code == -7; };
    // Each thread logs on its own client and records any Exception under the mutex, since an
    // exception leaving a std::thread would terminate the process.
    auto guarded = [&](const BksvrProcess& server, const std::function<void(WireClient&)>& work) {
        return [&, work] {
            try {
                WireClient client;
                logOn(client, server);
                work(client);
            } catch (const Exception& e) {
                std::lock_guard<std::mutex> hold(failuresLock);
                failures.append(e.message());
            }
        };
    };
    std::vector<std::thread> threads;
    // Even rows run on the first server, odd rows on the second; a thread turns around only after
    // a success, so a refused move is retried the same way, 60 attempts each.
    for (int i = 0; i < shuttles.size(); ++i)
        threads.emplace_back(guarded(i % 2 ? second : first, [&, s = shuttles[i]](WireClient& client) {
            bool atA = true;
            for (int n = 0; n < 60; ++n) {
                const int code = atA ? move(client, u"Goods"_s, s.id, s.a, s.b, s.levelB)
                                     : move(client, u"Goods"_s, s.id, s.b, s.a, s.levelA);
                if (code == 0) {
                    ++acknowledged;
                    atA = !atA;
                } else if (!refusedOnly(code)) {
                    throw WireError(WireError::Cause::Server, u"code %1"_s.arg(code));
                }
            }
        }));
    // Meanwhile pastes of a class and of a shuttling record are undone: an undo takes the table as a
    // move does, so it finds every record where its batch left it and takes it back, or is refused.
    threads.emplace_back(guarded(first, [&](WireClient& client) {
        // Twenty rounds each paste Wrenches and Record from HandTools to PowerTools in a batch and
        // then undo it; moves refused by the race still leave a batch to undo.
        for (int n = 0; n < 20; ++n) {
            const qint64 batch = client.call(u"BeginMoveBatch"_s, { u"Goods"_s, u"商品"_s, u"电动工具"_s, 2 })
                                     .result.toLongLong();
            for (const QString& id : { Wrenches, Record }) {
                const int code = move(client, u"Goods"_s, id, HandTools, PowerTools, 3);
                if (code == 0)
                    ++acknowledged;
                else if (!refusedOnly(code))
                    throw WireError(WireError::Cause::Server, u"code %1"_s.arg(code));
            }
            client.call(u"EndMoveBatch"_s);
            const QVariantList report = client.call(u"UndoMoveBatch"_s, { batch }).result.toList();
            // A nonzero undo id means the undo ran and journaled report[1] rows; a refused undo
            // adds nothing.
            if (report.value(0).toLongLong() != 0) {
                acknowledged += report.value(1).toInt();
                ++undone;
            }
        }
    }));
    // Every thread is joined before the shared counters and failures are read.
    for (std::thread& t : threads)
        t.join();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QVERIFY(acknowledged > 0);
    qInfo("moves acknowledged: %d, pastes undone: %d of 20", acknowledged.load(), undone.load());
    // Every acknowledged move and undone row appears once in movejournal, so no move was lost or
    // journaled twice under concurrency.
    QCOMPARE(psql(perSet, u"SELECT count(*) FROM movejournal"_s).toInt(), acknowledged.load());
    QString output;
    QVERIFY2(check(backend, first, &output) == 0, qPrintable(output));
}

QTEST_GUILESS_MAIN(TestBackends)
#include "TestBackends.moc"

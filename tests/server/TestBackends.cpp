// The server's contract on both back ends from one table of cases: move codes, queries and their
// refusals, backups; and on PostgreSQL two servers with clients moving at once in one account set.
#include "tests/support/BksvrProcess.h"
#include "tests/support/PgCluster.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"
#include "wire/WireError.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
constexpr int Goods = 300;
// Demo goods classes and records (ids fixed by the demo's outline).
const QString Root = u"00000"_s, Tools = u"00001"_s, HandTools = u"0000100001"_s,
              Wrenches = u"000010000100001"_s, Record = u"000010000100004"_s,
              SiblingRecord = u"000010000100005"_s, PowerTools = u"0000100002"_s, Electrical = u"00002"_s,
              Woks = u"00003000020000100001"_s;

QVariant param(const QString& name, const QVariant& value)
{
    return QVariantList { name, value, value.typeId() == QMetaType::Int ? 3 : 1, 0, 0, 0, 0 };
}

int move(WireClient& client, const QString& table, const QString& id, const QString& oldPar,
    const QString& newPar, int level)
{
    const QVariantList packed { param(u"@szDBName"_s, table), param(u"@szOldId"_s, id),
        param(u"@szOldParId"_s, oldPar), param(u"@szNewParid"_s, newPar), param(u"@NewLeveal"_s, level),
        param(u"@szNewID"_s, QString()) };
    return client.call(u"ExecSP"_s, { u"P_BaseInfo_MoveNode;1"_s, packed, QVariant() }).result.toInt();
}

QString logOn(WireClient& client, const BksvrProcess& server)
{
    const QString refused = client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    if (!refused.isEmpty())
        return refused;
    QVariantList args { u"PG-TEST"_s, u"127.0.0.1"_s, QString() };
    client.callByRef(u"ConnectDb"_s, args);
    client.call(u"ChangeDb"_s, { u"ZT001"_s });
    return {};
}

QString psql(const QString& conninfo, const QString& sql)
{
    QProcess p;
    p.start(u"psql"_s, { conninfo, u"-Atc"_s, sql });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
}

class TestBackends : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contract_data();
    void contract();
    void concurrentServersLoseNoMove();

private:
    // A fresh demo on the back end; extra arguments for bksvr (empty for SQLite).
    QStringList freshDemo(bool pg, QString* conninfo = nullptr);
    PgCluster cluster;
    int catalogues = 0;
};

void TestBackends::initTestCase()
{
    QString error;
    QVERIFY2(cluster.start(&error), qPrintable(error));
}

QStringList TestBackends::freshDemo(bool pg, QString* conninfo)
{
    if (!pg)
        return {};
    const QString info = cluster.conninfo(u"catalogue%1"_s.arg(++catalogues));
    QString output;
    const int code = BksvrProcess::run(
        { u"--pg"_s, info, u"--init-demo"_s, u"unused"_s, u"--goods"_s, QString::number(Goods) }, &output);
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
    QVERIFY2(server.start(backend + QStringList { u"--query-seconds"_s, u"1"_s }, &error, Goods),
        qPrintable(error));
    WireClient client;
    QCOMPARE(logOn(client, server), QString());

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
    for (const Move& m : moves)
        QVERIFY2(move(client, m.table, m.id, m.oldPar, m.newPar, m.level) == m.code, m.what);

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
    client.call(u"SetQuerySQL"_s, { u"SELECT count(*) FROM MoveJournal"_s });
    QCOMPARE(client.openProvider(u"pv_qry_Open"_s).rows.value(0).value(0).toLongLong(), 1);

    for (const QString& refused :
        { u"UPDATE Goods SET Level = 0"_s, u"SELECT 1; DELETE FROM Goods"_s, u"DROP TABLE Goods"_s }) {
        client.call(u"SetQuerySQL"_s, { refused });
        QVERIFY_THROWS_EXCEPTION(WireError, client.openProvider(u"pv_qry_Open"_s));
    }
    client.call(u"SetQuerySQL"_s,
        { u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r"_s });
    QElapsedTimer runaway;
    runaway.start();
    QVERIFY_THROWS_EXCEPTION(WireError, client.openProvider(u"pv_qry_Open"_s));
    QVERIFY(runaway.elapsed() < 10000);
    client.call(u"SetQuerySQL"_s, { u"SELECT count(*) FROM Goods"_s });
    QCOMPARE(client.openProvider(u"pv_qry_Open"_s).rows.size(), 1); // the session still works

    QCOMPARE(
        client.call(u"BackupDatabase"_s, { u"ZT001"_s, u"b1"_s, QString(), QVariant() }).result.toInt(), 0);
    QCOMPARE(
        client.call(u"BackupDatabase"_s, { u"ZT001"_s, u"b1"_s, QString(), QVariant() }).result.toInt(), -1);
    QVERIFY_THROWS_EXCEPTION(
        WireError, client.call(u"BackupDatabase"_s, { u"ZT001"_s, u"../b2"_s, QString(), QVariant() }));
    QBuffer archive;
    archive.open(QIODevice::WriteOnly);
    const WireDownload download = client.download(u"b1"_s, archive);
    QCOMPARE(download.errorText, QString());
    QVERIFY(archive.data().startsWith("PK"));

    // Only SQLite keeps the move history; elsewhere the probe fails and the tool disables it.
    if (pg)
        QVERIFY_THROWS_EXCEPTION(WireError, client.call(u"MoveHistoryVersion"_s));
    else
        QCOMPARE(client.call(u"MoveHistoryVersion"_s).result.toInt(), 1);

    QString output;
    const QStringList check = backend + QStringList { u"--check"_s, server.dataDir() };
    QVERIFY2(BksvrProcess::run(check, &output) == 0, qPrintable(output));
}

void TestBackends::concurrentServersLoseNoMove()
{
    QString conninfo;
    const QStringList backend = freshDemo(true, &conninfo);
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
    const QList<Shuttle> shuttles { { Record, HandTools, PowerTools, 3, 3 },
        { SiblingRecord, HandTools, Woks, 3, 5 }, { PowerTools, Tools, Electrical, 2, 2 },
        { Electrical, Root, PowerTools, 1, 3 } };
    std::atomic<int> acknowledged { 0 };
    QStringList failures;
    std::mutex failuresLock;
    std::vector<std::thread> threads;
    for (int i = 0; i < shuttles.size(); ++i)
        threads.emplace_back([&, i] {
            const Shuttle s = shuttles[i];
            try {
                WireClient client;
                const QString refused = logOn(client, i % 2 ? second : first);
                if (!refused.isEmpty())
                    throw WireError(WireError::Cause::Connection, refused);
                bool atA = true;
                for (int n = 0; n < 60; ++n) {
                    const int code = atA ? move(client, u"Goods"_s, s.id, s.a, s.b, s.levelB)
                                         : move(client, u"Goods"_s, s.id, s.b, s.a, s.levelA);
                    if (code == 0) {
                        ++acknowledged;
                        atA = !atA;
                    } else if (code != -5 && code != -6 && code != -7 && code != -4 && code != -3) {
                        throw WireError(WireError::Cause::Server, u"code %1"_s.arg(code));
                    }
                }
            } catch (const Exception& e) {
                std::lock_guard<std::mutex> hold(failuresLock);
                failures.append(e.message());
            }
        });
    for (std::thread& t : threads)
        t.join();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QVERIFY(acknowledged > 0);
    const QString database = psql(conninfo, u"SELECT databasename FROM accountsets WHERE dbname = 'ZT001'"_s);
    QString perSet = conninfo;
    perSet.replace(QRegularExpression(u"dbname=\\S+"_s), u"dbname="_s + database);
    QCOMPARE(psql(perSet, u"SELECT count(*) FROM movejournal"_s).toInt(), acknowledged.load());
    QString output;
    QVERIFY2(BksvrProcess::run(backend + QStringList { u"--check"_s, first.dataDir() }, &output) == 0,
        qPrintable(output));
}

QTEST_GUILESS_MAIN(TestBackends)
#include "TestBackends.moc"

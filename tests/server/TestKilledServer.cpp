// A bksvr killed with SIGKILL in the middle of a stream of moves loses no acknowledged move and
// leaves every account set passing `bksvr --check`; one stopped with SIGTERM finishes the calls in
// progress, journals every acknowledged move, leaves no temporary file and exits 0, unless a second
// signal or its bound cuts it short.
#include "DemoFolder.h"
#include "server/SqliteStatement.h"
#include "server/StopSignals.h"
#include "tests/support/BksvrProcess.h"
#include "tests/support/TestRandom.h"
#include "tests/support/TestTime.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"
#include "wire/WireCodec.h"

#include <QDirIterator>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <csignal>
#include <thread>

using namespace Qt::StringLiterals;
using D = DemoFolder;

namespace {
// A thing that goes back and forth between two parents; a class carries its sub-tree along.
struct Shuttle {
    QString id;
    QString parents[2];
    int levels[2]; // its level under each parent
};

// Shuttles that never meet: each may move in a client of its own.
const QList<Shuttle> Shuttles { { D::Wrenches, { D::HandTools, D::Electrical }, { 3, 2 } },
    { D::Record, { D::HandTools, D::PowerTools }, { 3, 3 } },
    { D::SiblingRecord, { D::HandTools, D::Woks }, { 3, 5 } },
    { D::PowerTools, { D::Tools, D::Electrical }, { 2, 2 } } };

QVariant param(const QString& name, const QVariant& value)
{
    return QVariantList { name, value, value.typeId() == QMetaType::Int ? 3 : 1, 0, 0, 0, 0 };
}

QString parentOf(const QString& dataDir, const QString& id)
{
    QString error;
    auto db = SqliteConnection::open(dataDir + u"/ZT001.db"_s, SqliteConnection::Existing, &error);
    SqliteStatement q(db->handle(), u"SELECT ParId FROM Goods WHERE TypeId = ?1"_s);
    return q.bind(1, id).step() ? q.text(0) : QString();
}

int journalRows(const QString& dataDir)
{
    QString error;
    auto db = SqliteConnection::open(dataDir + u"/ZT001.db"_s, SqliteConnection::Existing, &error);
    SqliteStatement q(db->handle(), u"SELECT count(*) FROM MoveJournal"_s);
    return q.step() ? int(q.integer(0)) : -1;
}

QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(
        dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Logs on to ZT001 and moves the shuttles back and forth, counting the acknowledged moves, until
// the connection ends. Anything else than a good result or a lost connection goes to *failure.
void shuttleUntilCut(const BksvrProcess& server, const QList<Shuttle>& shuttles,
    std::atomic<int>& acknowledged, QString* failure)
{
    WireClient client;
    try {
        client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    } catch (const WireError& e) {
        *failure = e.message();
        return;
    }
    try {
        QVariantList logOn { u"STOP-TEST"_s, u"127.0.0.1"_s, QString() };
        client.callByRef(u"ConnectDb"_s, logOn);
        client.call(u"ChangeDb"_s, { u"ZT001"_s });
        QList<int> side(shuttles.size());
        for (int i = 0; i < shuttles.size(); ++i)
            side[i] = parentOf(server.dataDir(), shuttles[i].id) == shuttles[i].parents[0] ? 0 : 1;
        for (int n = 0;; ++n) {
            const int i = n % int(shuttles.size());
            const Shuttle& s = shuttles[i];
            const int to = 1 - side[i];
            const QVariantList packed { param(u"@szDBName"_s, u"Goods"_s), param(u"@szOldId"_s, s.id),
                param(u"@szOldParId"_s, s.parents[side[i]]), param(u"@szNewParid"_s, s.parents[to]),
                param(u"@NewLeveal"_s, s.levels[to]), param(u"@szNewID"_s, QString()) };
            const WireReply reply
                = client.call(u"ExecSP"_s, { u"P_BaseInfo_MoveNode;1"_s, packed, QVariant() });
            if (reply.result != QVariant(0)) {
                *failure = u"move of %1 answered %2"_s.arg(s.id, reply.result.toString());
                return;
            }
            side[i] = to;
            ++acknowledged;
        }
    } catch (const WireError& e) {
        if (e.cause() != WireError::Cause::Connection)
            *failure = e.message();
    }
}

bool waitForLog(const BksvrProcess& server, const QString& text)
{
    QDeadlineTimer deadline(TestTime::bound(10000));
    while (!server.log().contains(text) && !deadline.hasExpired())
        QThread::msleep(20);
    return server.log().contains(text);
}
}

class TestKilledServer : public QObject {
    Q_OBJECT

private slots:
    void killDuringMovesLosesNothing();
    void stopDuringMovesFromSeveralClients();
    void stopCutShort_data();
    void stopCutShort();
};

void TestKilledServer::killDuringMovesLosesNothing()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error, 3000), qPrintable(error));

    int acknowledged = 0;
    for (int round = 0; round < 3; ++round) {
        if (round > 0)
            QVERIFY2(server.restart({}, &error), qPrintable(error));
        // A slower build makes fewer moves in the same time.
        const int delayMs = TestTime::bound(150 + TestRandom::bounded(400));
        std::jthread killer([pid = server.pid(), delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid_t(pid), SIGKILL);
        });
        std::atomic<int> moved = 0;
        QString failure;
        shuttleUntilCut(server, Shuttles, moved, &failure);
        killer.join();
        server.kill();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        acknowledged += moved;

        QString report;
        QCOMPARE(server.check(&report), 0);
        QVERIFY2(report.contains(u"ZT001（杭州明辉五金机电有限公司）：通过"_s), qPrintable(report));
        // Every acknowledged move is on disk; the one in flight may or may not be.
        const int journal = journalRows(server.dataDir());
        QVERIFY2(journal == acknowledged || journal == acknowledged + 1,
            qPrintable(u"%1 journal rows, %2 acknowledged"_s.arg(journal).arg(acknowledged)));
        acknowledged = journal;
    }
    qInfo("%d moves acknowledged over three kills", acknowledged);
    QVERIFY2(acknowledged > 10, "too few moves before the kills to show anything");
}

// Three clients move at once; SIGTERM comes while they do. A call that was taken is answered
// before the connection closes, so the journal holds exactly the acknowledged moves.
void TestKilledServer::stopDuringMovesFromSeveralClients()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error, 3000), qPrintable(error));
    const QStringList filesBefore = filesUnder(server.dataDir());

    const QList<QList<Shuttle>> perClient { { Shuttles[0], Shuttles[3] }, { Shuttles[1] }, { Shuttles[2] } };
    std::atomic<int> acknowledged = 0;
    QStringList failures(perClient.size());
    std::vector<std::jthread> clients;
    for (qsizetype c = 0; c < perClient.size(); ++c)
        clients.emplace_back([&, c] { shuttleUntilCut(server, perClient[c], acknowledged, &failures[c]); });
    QDeadlineTimer started(30000);
    while (acknowledged < 30 && !started.hasExpired())
        QThread::msleep(5);
    ::kill(pid_t(server.pid()), SIGTERM);
    const int exitCode = server.waitForExit(30000);
    for (std::jthread& client : clients)
        client.join();

    QCOMPARE(exitCode, 0);
    QCOMPARE(failures.join(QString()), QString());
    QCOMPARE(journalRows(server.dataDir()), int(acknowledged));
    qInfo("%d moves acknowledged before the stop", int(acknowledged));
    QString report;
    QCOMPARE(server.check(&report), 0);
    QVERIFY2(report.contains(u"ZT001（杭州明辉五金机电有限公司）：通过"_s), qPrintable(report));
    QCOMPARE(filesUnder(server.dataDir()), filesBefore);
    QVERIFY2(server.log().contains(u"stopped"_s), qPrintable(server.log()));
}

void TestKilledServer::stopCutShort_data()
{
    QTest::addColumn<int>("boundSeconds");
    QTest::addColumn<int>("signalCount");
    QTest::newRow("a second signal") << 600 << 2;
    QTest::newRow("the bound runs out") << 1 << 1;
}

// A client that asks for a large download and reads none of it keeps its call in progress.
void TestKilledServer::stopCutShort()
{
    QFETCH(int, boundSeconds);
    QFETCH(int, signalCount);
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({ u"--stop-timeout"_s, QString::number(boundSeconds) }, &error), qPrintable(error));
    QFile big(server.dataDir() + u"/backup/BIG.ZIP"_s);
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(256 << 20));
    big.close();

    QTcpSocket stalled;
    stalled.setReadBufferSize(64 * 1024);
    stalled.connectToHost(server.host(), server.port());
    QVERIFY(stalled.waitForConnected(TestTime::bound(5000)));
    WireMessage hello;
    hello.type = WireMessage::Type::Hello;
    hello.guid = ServerGuids::defaultGuid().toString(QUuid::WithBraces).toUpper();
    WireMessage download;
    download.type = WireMessage::Type::Call;
    download.id = 1;
    download.operation = u"GetBackUpFileServer"_s;
    download.args = { u"BIG"_s, QString(), QVariant() };
    QByteArray frames, frame;
    for (const WireMessage& message : { hello, download }) {
        QVERIFY2(WireCodec::encodeMessage(message, &frame, &error), qPrintable(error));
        frames += frame;
    }
    stalled.write(frames);
    QVERIFY(stalled.waitForBytesWritten(TestTime::bound(5000)));
    QVERIFY(stalled.waitForReadyRead(TestTime::bound(5000)));

    ::kill(pid_t(server.pid()), SIGTERM);
    QVERIFY2(waitForLog(server, u"1 session(s) finish their calls"_s), qPrintable(server.log()));
    if (signalCount == 2)
        ::kill(pid_t(server.pid()), SIGTERM);
    QCOMPARE(server.waitForExit(30000), StopSignals::CutShortExit);
    const QString why = signalCount == 2 ? u"a second stop signal"_s : u"still busy"_s;
    QVERIFY2(server.log().contains(why), qPrintable(server.log()));
}

QTEST_GUILESS_MAIN(TestKilledServer)
#include "TestKilledServer.moc"

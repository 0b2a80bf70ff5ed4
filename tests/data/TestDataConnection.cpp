// The connection: CONFIG.CFG's port and server class, the events, a refused class
// identifier, and calls that must not hang when the server dies or stays silent.
#include "DataTestEnv.h"
#include "base/Exception.h"
#include "wire/ServerGuids.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>
#include <csignal>
#include <thread>

// The test functions run in their declared order and share one server process and one test
// environment, both set up once in initTestCase.
class TestDataConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void serverConfig_data();
    void serverConfig();
    void serverConfigIsReadAtEveryConnect();
    void eventsRunInOrder();
    void otherClassIsRefused();
    void silentServerTimesOut();
    void serverKilledMidCall();

private:
    // Created once; each test that needs CONFIG.CFG writes or removes it through env itself, so no
    // test depends on the file a previous test left behind.
    std::unique_ptr<DataTestEnv> env;
    // serverKilledMidCall kills this process with SIGKILL and then restarts it at the end, so the
    // shared server is running again afterwards.
    BksvrProcess server;
};

void TestDataConnection::initTestCase()
{
    env = std::make_unique<DataTestEnv>();
    QString error;
    // If the server cannot start, initTestCase fails, QtTest runs none of the other tests, and the
    // start error is printed.
    QVERIFY2(server.start({}, &error), qPrintable(error));
}

void TestDataConnection::serverConfig_data()
{
    // An empty array makes the test remove CONFIG.CFG instead of writing an empty file.
    QTest::addColumn<QByteArray>("file"); // empty: no CONFIG.CFG
    QTest::addColumn<int>("port");
    QTest::addColumn<QUuid>("guid");
    const QUuid def = ServerGuids::defaultGuid();
    // With UseMutiSvr=YES, ports 215 and 291 are kept and each selects its own GUID. 211, 292 and
    // the non-numeric abc all end at 212 with the GUID of 212. Lower-case yes counts as no flag.
    // Without the flag, the port is taken as written (abc becoming 0) and the default GUID is
    // used.
    QTest::newRow("no file") << QByteArray() << 211 << def;
    QTest::newRow("211 multi") << QByteArray("[SERVER]\r\nSOCKETPORT=211\r\nUseMutiSvr=YES\r\n") << 212
                               << ServerGuids::ofPort(212);
    QTest::newRow("215 multi") << QByteArray("[SERVER]\nSOCKETPORT=215\nUseMutiSvr=YES\n") << 215
                               << ServerGuids::ofPort(215);
    QTest::newRow("291 multi") << QByteArray("[SERVER]\nSOCKETPORT=291\nUseMutiSvr=YES\n") << 291
                               << ServerGuids::ofPort(291);
    QTest::newRow("292 multi") << QByteArray("[SERVER]\nSOCKETPORT=292\nUseMutiSvr=YES\n") << 212
                               << ServerGuids::ofPort(212);
    QTest::newRow("250 lower-case yes")
        << QByteArray("[SERVER]\nSOCKETPORT=250\nUseMutiSvr=yes\n") << 250 << def;
    QTest::newRow("250 single") << QByteArray("[SERVER]\nSOCKETPORT=250\n") << 250 << def;
    QTest::newRow("abc single") << QByteArray("[SERVER]\nSOCKETPORT=abc\n") << 0 << def;
    QTest::newRow("abc multi") << QByteArray("[SERVER]\nSOCKETPORT=abc\nUseMutiSvr=YES\n") << 212
                               << ServerGuids::ofPort(212);
}

void TestDataConnection::serverConfig()
{
    QFETCH(QByteArray, file);
    QFETCH(int, port);
    QFETCH(QUuid, guid);
    // The expectations depend only on this row's file, never on what the previous row wrote.
    if (file.isEmpty())
        env->removeServerConfig();
    else
        env->writeServerConfig(file);
    TdmMain dm;
    dm.cnNet->SetHost(QStringLiteral("127.0.0.1"));
    // Nothing of ours listens on these ports of the loopback: the connect fails, quickly.
    QVERIFY_THROWS_EXCEPTION(Exception, dm.cnNet->Open());
    QCOMPARE(dm.cnNet->Port(), port);
    // Parsed into QUuid so that the braces and letter case of the returned string do not affect
    // the comparison.
    QCOMPARE(QUuid::fromString(dm.cnNet->ServerGUID()), guid);
    QVERIFY(!dm.cnNet->Connected());
    // A failed connect leaves both server pointers of the data module unset.
    QVERIFY(!dm.FAppServer);
    QVERIFY(!dm.FRemoteServer);
}

void TestDataConnection::serverConfigIsReadAtEveryConnect()
{
    // The first Open uses 250 and fails. The file is then rewritten with the live server's port,
    // and a second Open on the same connection must succeed, so the port cannot be cached from the
    // first attempt.
    env->writeServerConfig("[SERVER]\nSOCKETPORT=250\n");
    TdmMain dm;
    dm.cnNet->SetAddress(QStringLiteral("127.0.0.1"));
    QVERIFY_THROWS_EXCEPTION(Exception, dm.cnNet->Open());
    QCOMPARE(dm.cnNet->Port(), 250);
    env->writeServerConfig(QStringLiteral("[SERVER]\nSOCKETPORT=%1\n").arg(server.port()).toLatin1());
    dm.cnNet->Open();
    QVERIFY(dm.cnNet->Connected());
}

void TestDataConnection::eventsRunInOrder()
{
    env->writeServerConfig(QStringLiteral("[SERVER]\nSOCKETPORT=%1\n").arg(server.port()).toLatin1());
    TdmMain dm;
    QStringList events;
    // record wraps one TdmMain handler. The returned lambda checks the sender, logs the name, then
    // calls the real handler so dm's own connect logic still runs. name and handler are copied
    // because record's parameters are gone once record returns.
    const auto record = [&](const QString& name, void (TdmMain::*handler)(TSocketConnection*)) {
        return [&, name, handler](TSocketConnection* sender) {
            QCOMPARE(sender, dm.cnNet);
            events << name;
            (dm.*handler)(sender);
        };
    };
    dm.cnNet->OnBeforeConnect = record(QStringLiteral("before-connect"), &TdmMain::cnNetBeforeConnect);
    dm.cnNet->OnAfterConnect = record(QStringLiteral("after-connect"), &TdmMain::cnNetAfterConnect);
    dm.cnNet->OnBeforeDisconnect
        = record(QStringLiteral("before-disconnect"), &TdmMain::cnNetBeforeDisconnect);
    dm.cnNet->SetHost(QStringLiteral("localhost"));
    dm.cnNet->Open();
    QVERIFY(dm.cnNet->Connected());
    // These two pointers are set by dm's handlers, which is why record must forward to them.
    QCOMPARE(dm.FRemoteServer, dm.cnNet);
    QCOMPARE(dm.FAppServer, dm.cnNet->AppServer());
    // Had this second Open fired events, a second before-connect would appear in the list compared
    // below.
    dm.cnNet->Open(); // already open: nothing happens
    dm.cnNet->Close();
    QCOMPARE(events,
        (QStringList { QStringLiteral("before-connect"), QStringLiteral("after-connect"),
            QStringLiteral("before-disconnect") }));
    QVERIFY(!dm.FAppServer);
    QCOMPARE(dm.FRemoteServer, dm.cnNet); // never cleared
    try {
        // A query on the closed connection must throw, and the message is compared exactly.
        dm.OpenQuery(QStringLiteral("SELECT 1"), dm.cdsBaseInfo);
        QFAIL("a query on a closed connection");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("未连接到后台服务器"));
    }
}

void TestDataConnection::otherClassIsRefused()
{
    TSocketConnection connection;
    connection.SetAddress(QStringLiteral("127.0.0.1"));
    connection.SetPort(server.port());
    // The shared server is expected to refuse the class identifier of port 250. The refusal must
    // throw an error containing 拒绝, OnAfterConnect must not fire, and AppServer must throw
    // afterwards.
    connection.SetServerGUID(ServerGuids::ofPort(250).toString(QUuid::WithBraces));
    bool after = false;
    connection.OnAfterConnect = [&](TSocketConnection*) { after = true; };
    try {
        connection.Open();
        QFAIL("a server of another class accepted the connection");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(QStringLiteral("拒绝")), qPrintable(e.message()));
    }
    QVERIFY(!connection.Connected());
    QVERIFY(!after);
    QVERIFY_THROWS_EXCEPTION(Exception, connection.AppServer());
}

void TestDataConnection::silentServerTimesOut()
{
    // Accepts the TCP connection (the kernel does) but never answers the class identifier.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    TSocketConnection connection;
    connection.SetHost(QStringLiteral("127.0.0.1"));
    connection.SetPort(silent.serverPort());
    connection.SetServerGUID(ServerGuids::defaultGuid().toString(QUuid::WithBraces));
    // Default is 10000 ms; lowered to 1500 so the test stays short.
    QCOMPARE(connection.ConnectTimeoutMs(), 10000);
    connection.SetConnectTimeoutMs(1500);
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(Exception, connection.Open());
    // Window check: with 1500 ms, Open must take at least 1000 ms and less than 6500 ms. That
    // shows the timeout ended the call, rather than an immediate failure or a hang.
    QVERIFY(clock.elapsed() >= connection.ConnectTimeoutMs() - 500);
    QVERIFY(clock.elapsed() < connection.ConnectTimeoutMs() + 5000);
}

void TestDataConnection::serverKilledMidCall()
{
    auto dm = env->connect(server.port(), QStringLiteral("ZT001"));
    // Runs for far longer than the test, unless the server dies.
    const QString slow = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 4000000000) "
        "SELECT count(*) FROM c");
    // Written by the killer thread and read by this one; 0 means the kill has not happened yet.
    std::atomic<qint64> killedAt { 0 };
    QElapsedTimer clock;
    clock.start();
    const qint64 pid = server.pid();
    // Sleeps 500 ms so the query is already running, records when it kills, then kills the server.
    // std::jthread also joins on destruction if an assertion returns early.
    std::jthread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        killedAt = clock.elapsed();
        ::kill(pid_t(pid), SIGKILL);
    });
    QString message;
    try {
        // Blocks this thread until the connection breaks. The exception is caught so the timings
        // below can still be checked.
        dm->OpenQuery(slow, dm->cdsBaseInfo);
    } catch (const Exception& e) {
        message = e.message();
    }
    const qint64 failedAt = clock.elapsed();
    killer.join();
    qInfo("failed %lld ms after the kill: %s", failedAt - killedAt, qPrintable(message));
    QVERIFY2(killedAt > 0, "the query ended before the server was killed");
    // For example, a kill at 500 ms and a failure at 700 ms give 200, under the 2000 ms limit.
    QVERIFY2(failedAt - killedAt < 2000, qPrintable(QString::number(failedAt - killedAt)));
    QVERIFY2(message.contains(QStringLiteral("连接已断开")), qPrintable(message));
    // After the break, the connection is marked closed and the dataset is left inactive.
    QVERIFY(!dm->cnNet->Connected());
    QVERIFY(!dm->cdsBaseInfo->Active());

    // The next call fails at once, too.
    QVERIFY_THROWS_EXCEPTION(Exception, dm->OpenQuery(QStringLiteral("SELECT 1"), dm->cdsBaseInfo));
    server.kill();
    QString error;
    // The restart error is printed if the server does not come back.
    QVERIFY2(server.restart({}, &error), qPrintable(error));
}

QTEST_MAIN(TestDataConnection)
#include "TestDataConnection.moc"

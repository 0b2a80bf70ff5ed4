// A real bksvr against peers that do not play by the rules: addresses it must not serve, crowds
// from one address, peers that never open their session or send frames they never finish, and
// queries that would run for ever. A well-behaved client keeps being served throughout.
#include "tests/support/BksvrProcess.h"
#include "tests/support/TestTime.h"
#include "tests/wire/ConnectFailure.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"
#include "wire/WireCodec.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

using Socket = std::unique_ptr<QTcpSocket>;

// A connection from the given loopback address (all of 127.0.0.0/8 is this machine).
Socket connectFrom(quint16 port, const QString& source = QStringLiteral("127.0.0.1"))
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(QHostAddress(source), 0))
        return nullptr;
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return socket->waitForConnected(TestTime::bound(5000)) ? std::move(socket) : nullptr;
}

QByteArray helloFrame()
{
    WireMessage hello;
    hello.type = WireMessage::Type::Hello;
    hello.guid = ServerGuids::defaultGuid().toString(QUuid::WithBraces);
    QByteArray frame;
    QString error;
    WireCodec::encodeMessage(hello, &frame, &error);
    return frame;
}

// The header of a message frame announcing length bytes after the header.
QByteArray frameHeader(quint32 length)
{
    QByteArray header(4, '\0');
    qToBigEndian(length, header.data());
    return header + char(WireCodec::FrameKind::Message);
}

// What the server says before it closes: the text of its refusal, or "" when it only closed (or
// said nothing within timeoutMs). *closed tells whether the connection ended.
QString refusalOf(QTcpSocket& socket, int timeoutMs, bool* closed = nullptr)
{
    QByteArray received;
    QString text;
    QElapsedTimer clock;
    clock.start();
    while (
        socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < TestTime::bound(timeoutMs)) {
        socket.waitForReadyRead(50);
        received += socket.readAll();
        const WireCodec::Parsed p = WireCodec::parse(received);
        if (p.status == WireCodec::Parsed::Status::Complete && p.message.type == WireMessage::Type::Refused)
            text = p.message.message;
    }
    received += socket.readAll();
    const WireCodec::Parsed p = WireCodec::parse(received);
    if (p.status == WireCodec::Parsed::Status::Complete && p.message.type == WireMessage::Type::Refused)
        text = p.message.message;
    if (closed)
        *closed = socket.state() != QAbstractSocket::ConnectedState;
    return text;
}

// Logs on to ZT001 and counts the goods: the proof that a client is served.
void useServer(WireClient& client, const BksvrProcess& server)
{
    if (!client.isConnected())
        client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    QCOMPARE(client.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT001") }).result, QVariant(true));
    client.call(QStringLiteral("SetQuerySQL"), { QStringLiteral("SELECT count(*) FROM Goods") });
    QVERIFY(client.openProvider(QStringLiteral("pv_qry_Open")).rows[0][0].toLongLong() > 0);
}

// Waits until the server's log contains text; the milliseconds it took, or -1.
qint64 waitForLog(const BksvrProcess& server, const QString& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < TestTime::bound(timeoutMs)) {
        if (server.log().contains(text))
            return clock.elapsed();
        QTest::qWait(10);
    }
    return -1;
}

} // namespace

class TestHostilePeers : public QObject {
    Q_OBJECT
private slots:
    void unlistedPeersHoldNoSlots();
    void oneAddressCannotTakeEverySlot();
    void openingHasItsLimits_data();
    void openingHasItsLimits();
    void loggedOnSessionMayIdle();
    void unfinishedFramesShareOneBudget();
    void runawayQueriesAreStopped_data();
    void runawayQueriesAreStopped();
    void queryOfAGoneClientIsStopped();
    void serverTextsAreChinese_data();
    void serverTextsAreChinese();

private:
    BksvrProcess shortQueries; // --query-seconds 1
    BksvrProcess plain;
};

// Today's attack: an unlisted host opens more connections than the server has slots.
void TestHostilePeers::unlistedPeersHoldNoSlots()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(
        server.start({ QStringLiteral("--allow"), QStringLiteral("127.0.0.1") }, &error), qPrintable(error));
    std::vector<Socket> crowd;
    for (int i = 0; i < 1010; ++i) {
        crowd.push_back(connectFrom(server.port(), QStringLiteral("127.0.0.2")));
        QVERIFY2(crowd.back(), "cannot connect from 127.0.0.2");
    }
    WireClient listed;
    useServer(listed, server);
    QCOMPARE(refusalOf(*crowd.back(), 5000), QStringLiteral("客户端地址 127.0.0.2 不在本服务器允许的范围内"));
    QVERIFY(!server.log().contains(u"connection from 127.0.0.2"));
    QVERIFY(server.isRunning());
}

void TestHostilePeers::oneAddressCannotTakeEverySlot()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({ QStringLiteral("--max-per-address"), QStringLiteral("3") }, &error),
        qPrintable(error));
    std::vector<Socket> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(connectFrom(server.port()));
    WireClient fourth;
    const QString refusal = connectFailure(fourth, server.host(), server.port(), ServerGuids::defaultGuid());
    QVERIFY2(refusal.contains(u"来自地址 127.0.0.1 的连接已达上限（3 个）"), qPrintable(refusal));

    // Another address is still served.
    Socket other = connectFrom(server.port(), QStringLiteral("127.0.0.3"));
    QVERIFY(other);
    other->write(helloFrame());
    QVERIFY(other->waitForReadyRead(TestTime::bound(5000)));
    QCOMPARE(WireCodec::parse(other->readAll()).message.type, WireMessage::Type::Welcome);

    // A slot given back can be taken again.
    held.pop_back();
    QElapsedTimer clock;
    clock.start();
    WireClient again;
    QString answer;
    do
        answer = connectFailure(again, server.host(), server.port(), ServerGuids::defaultGuid());
    while (!answer.isEmpty() && clock.elapsed() < TestTime::bound(5000) && (QTest::qWait(50), true));
    QCOMPARE(answer, QString());
    useServer(again, server);
}

void TestHostilePeers::openingHasItsLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    const QString late = QStringLiteral("未在 2 秒内完成连接的开头");
    QTest::newRow("silence") << QByteArray() << late << 1500 << 5000;
    QTest::newRow("half a header") << QByteArray::fromHex("0000") << late << 1500 << 5000;
    QTest::newRow("a hello never finished") << helloFrame().chopped(3) << late << 1500 << 5000;
    // Refused from the header: the server does not wait for, nor hold, the rest.
    QTest::newRow("a 1 MiB frame before the opening")
        << frameHeader(1024 * 1024) + QByteArray(1000, 'x') << QStringLiteral("收到的数据不符合通讯协议") << 0
        << 1000;
    QTest::newRow("just over 16 KiB before the opening")
        << frameHeader(16 * 1024 + 1) << QStringLiteral("收到的数据不符合通讯协议") << 0 << 1000;
}

void TestHostilePeers::openingHasItsLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    BksvrProcess server;
    QString error;
    QVERIFY2(
        server.start({ QStringLiteral("--hello-seconds"), QStringLiteral("2") }, &error), qPrintable(error));
    Socket peer = connectFrom(server.port());
    QVERIFY(peer);
    QElapsedTimer clock;
    clock.start();
    peer->write(bytes);
    bool closed = false;
    QCOMPARE(refusalOf(*peer, 8000, &closed), refusal);
    QVERIFY(closed);
    QVERIFY2(clock.elapsed() >= minMs && clock.elapsed() <= TestTime::bound(maxMs),
        qPrintable(QString::number(clock.elapsed())));
}

// Real clients sit logged on for hours between two calls.
void TestHostilePeers::loggedOnSessionMayIdle()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(
        server.start({ QStringLiteral("--hello-seconds"), QStringLiteral("1") }, &error), qPrintable(error));
    WireClient client;
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    QTest::qWait(2500);
    useServer(client, server);
}

// Frames announced at the largest size and never finished: what the server holds of them comes
// from one budget, and a peer beyond it is turned away while a good client goes on.
void TestHostilePeers::unfinishedFramesShareOneBudget()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({ QStringLiteral("--input-mb"), QStringLiteral("8") }, &error), qPrintable(error));
    const qsizetype partial = 3 * 1024 * 1024;
    const QByteArray frame = frameHeader(quint32(WireCodec::MaxFrameSize)) + QByteArray(partial, '\x01');
    std::vector<Socket> hostile;
    for (int i = 0; i < 4; ++i) {
        hostile.push_back(connectFrom(server.port()));
        hostile.back()->write(helloFrame());
        QVERIFY(hostile.back()->waitForReadyRead(TestTime::bound(5000)));
        hostile.back()->readAll();
        hostile.back()->write(frame);
        QElapsedTimer clock;
        clock.start();
        while (hostile.back()->bytesToWrite() > 0 && clock.elapsed() < TestTime::bound(5000))
            hostile.back()->waitForBytesWritten(100);
    }
    // A refused peer's unread bytes make the server's close a reset, which may eat the refusal:
    // the log tells.
    int closed = 0;
    for (Socket& peer : hostile) {
        bool ended = false;
        refusalOf(*peer, 300, &ended);
        closed += ended ? 1 : 0;
    }
    // Two peers' frames fit in the budget at most; which sessions reach it first is up to the
    // scheduler, so a third may be turned away while the others are still being read.
    QVERIFY2(closed >= 2, qPrintable(QString::number(closed)));
    QCOMPARE(server.log().count(u"input budget exhausted"), closed);
    WireClient good;
    useServer(good, server);
    QVERIFY(server.isRunning());
}

void TestHostilePeers::runawayQueriesAreStopped_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<int>("maxMs");
    const QString endless
        = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ");
    const QString longText = QStringLiteral("(SELECT replace(hex(zeroblob(250000)), '0', 'a') AS t)");
    QTest::newRow("one printf of two billion characters")
        << QStringLiteral("SELECT length(printf('%.*c', 2000000000, 'x'))") << QStringLiteral("宽度或精度")
        << 1000;
    QTest::newRow("a width written into the format")
        << QStringLiteral("SELECT length(format('%2000000000d', 1))") << QStringLiteral("宽度或精度") << 1000;
    QTest::newRow("allowed printf on every row of an endless walk")
        << endless + QStringLiteral("SELECT max(length(printf('%.*c', 100000, 'x'))) FROM c")
        << QStringLiteral("运行时间过长") << 3000;
    QTest::newRow("endless walk") << endless + QStringLiteral("SELECT count(*) FROM c")
                                  << QStringLiteral("运行时间过长") << 3000;
    QTest::newRow("instr of half a MiB in half a MiB")
        << QStringLiteral("SELECT instr(t, substr(t, 2) || 'b') FROM ") + longText
        << QStringLiteral("工作量超出了限制") << 1000;
    QTest::newRow("replace of half a MiB in half a MiB")
        << QStringLiteral("SELECT length(replace(t, substr(t, 2) || 'b', 'c')) FROM ") + longText
        << QStringLiteral("工作量超出了限制") << 1000;
}

void TestHostilePeers::runawayQueriesAreStopped()
{
    QFETCH(QString, sql);
    QFETCH(QString, messagePart);
    QFETCH(int, maxMs);
    BksvrProcess& server = shortQueries;
    if (!server.isRunning()) {
        QString error;
        QVERIFY2(server.start({ QStringLiteral("--query-seconds"), QStringLiteral("1") }, &error),
            qPrintable(error));
    }
    WireClient client;
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    client.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT001") });
    client.call(QStringLiteral("SetQuerySQL"), { sql });
    QElapsedTimer clock;
    clock.start();
    try {
        client.openProvider(QStringLiteral("pv_qry_Open"), 30000);
        QFAIL("the query ran to its end");
    } catch (const WireError& e) {
        QCOMPARE(e.cause(), WireError::Cause::Server);
        QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
    }
    qInfo("stopped after %lld ms", clock.elapsed());
    QVERIFY2(clock.elapsed() <= TestTime::bound(maxMs), qPrintable(QString::number(clock.elapsed())));
    useServer(client, server); // the session goes on
}

void TestHostilePeers::queryOfAGoneClientIsStopped()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(
        server.start({ QStringLiteral("--query-seconds"), QStringLiteral("60") }, &error), qPrintable(error));
    WireClient client;
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    client.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT001") });
    client.call(QStringLiteral("SetQuerySQL"),
        { QStringLiteral(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c") });
    // The call gives up after 300 ms and drops the connection, as the tool does on its timeout.
    QVERIFY_THROWS_EXCEPTION(WireError, client.openProvider(QStringLiteral("pv_qry_Open"), 300));
    const qint64 stoppedAfter = waitForLog(server, QStringLiteral("客户端已断开，查询已被中止"), 5000);
    qInfo("query of a gone client stopped %lld ms after the client left", stoppedAfter);
    QVERIFY2(
        stoppedAfter >= 0 && stoppedAfter < TestTime::bound(1000), qPrintable(QString::number(stoppedAfter)));
}

void TestHostilePeers::serverTextsAreChinese_data()
{
    QTest::addColumn<QByteArray>("bytes"); // after the opening
    QTest::addColumn<QString>("text");
    QTest::newRow("garbled message") << QByteArray::fromHex("0000000401a16161") // {"a": ...} cut short
                                     << QStringLiteral("后台服务器无法识别收到的请求");
    QTest::newRow("a chunk from the client")
        << QByteArray::fromHex("000000050278797a77") << QStringLiteral("收到的数据不符合通讯协议");
    QTest::newRow("a frame beyond the limit")
        << frameHeader(quint32(WireCodec::MaxFrameSize) + 1) << QStringLiteral("收到的数据不符合通讯协议");
}

// What a peer reads when it breaks the protocol after the opening: a refusal or an error reply,
// in Chinese, with the English detail only in the log.
void TestHostilePeers::serverTextsAreChinese()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    BksvrProcess& server = plain;
    if (!server.isRunning()) {
        QString error;
        QVERIFY2(server.start({}, &error), qPrintable(error));
    }
    Socket peer = connectFrom(server.port());
    peer->write(helloFrame());
    QVERIFY(peer->waitForReadyRead(TestTime::bound(5000)));
    peer->readAll();
    peer->write(bytes);
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    WireCodec::Parsed answer;
    while (answer.status != WireCodec::Parsed::Status::Complete && clock.elapsed() < TestTime::bound(5000)) {
        peer->waitForReadyRead(50);
        received += peer->readAll();
        answer = WireCodec::parse(received);
    }
    QCOMPARE(answer.status, WireCodec::Parsed::Status::Complete);
    QCOMPARE(answer.message.message, text);
}

QTEST_GUILESS_MAIN(TestHostilePeers)
#include "TestHostilePeers.moc"

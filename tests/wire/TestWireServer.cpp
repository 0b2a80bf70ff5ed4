#include "tests/support/BksvrProcess.h"
#include "tests/support/TestTime.h"
#include "tests/wire/ConnectFailure.h"
#include "tests/wire/RawCalls.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"
#include "wire/WireCodec.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <future>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace {

// A device that takes a number of writes, then fails every further one.
class FailingDevice : public QIODevice {
public:
    // Opens itself write-only at once, so callers write without opening it. goodWrites counts the
    // writes that still succeed.
    explicit FailingDevice(int goodWrites)
        : goodWrites(goodWrites)
    {
        open(QIODevice::WriteOnly);
    }
    // Totals the bytes of the successful writes only.
    qint64 written = 0;

protected:
    // Reads always fail; the device is only ever written.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        // Post-decrement: with goodWrites 1, the first write sees 1 and passes, the second sees 0
        // and fails, and every later write sees a negative count. failingDeviceDrainsTheStream
        // looks for this error string in the exception.
        if (goodWrites-- <= 0) {
            setErrorString(QStringLiteral("disk full"));
            return -1;
        }
        written += size;
        return size;
    }

private:
    int goodWrites;
};

// Builds the packed parameter list for the move procedure: six seven-item lists, each holding a
// name, a value, a code and four zeros. Int values get 3 as the code and any other value gets 1.
// @szNewID goes in empty; execSpMovesAndFillsOutputs expects it filled on return.
QVariantList packedMove(
    const QString& table, const QString& id, const QString& oldParent, const QString& newParent, int newLevel)
{
    auto param = [](const QString& name, const QVariant& value) {
        return QVariant(QVariantList { name, value, value.typeId() == QMetaType::Int ? 3 : 1, 0, 0, 0, 0 });
    };
    return { param(QStringLiteral("@szDBName"), table), param(QStringLiteral("@szOldId"), id),
        param(QStringLiteral("@szOldParId"), oldParent), param(QStringLiteral("@szNewParid"), newParent),
        param(QStringLiteral("@NewLeveal"), newLevel), param(QStringLiteral("@szNewID"), QString()) };
}

// Uses the same framing as frameOf in the codec test: the length counts the kind byte plus the
// payload. Building frames by hand lets tests send payloads and kinds that the codec would not
// write.
QByteArray rawFrame(const QByteArray& payload, quint8 kind = 1)
{
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(payload.size() + 1), frame.data());
    return frame + char(kind) + payload;
}

// Gives the Hello bytes a raw socket sends first. The "a call before the opening" row shows that
// the server closes a connection whose first frame is anything else.
QByteArray helloFrame(const QUuid& guid)
{
    WireMessage hello;
    hello.type = WireMessage::Type::Hello;
    hello.guid = guid.toString(QUuid::WithBraces);
    QByteArray frame;
    QString error;
    WireCodec::encodeMessage(hello, &frame, &error);
    return frame;
}

// Kills a process from another thread after a delay, while the test's thread is blocked in a call.
std::jthread killLater(qint64 pid, int delayMs)
{
    // The lambda captures pid and delay by value because it outlives this call. The returned
    // jthread joins in its destructor, so a test cannot finish while the thread still runs.
    return std::jthread([pid, delayMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid_t(pid), SIGKILL);
    });
}

// Counts to 300000000 one recursive row at a time, so the timeout and kill tests below act while
// the query still runs.
const QString SlowQuery = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                         "WHERE x < 300000000) SELECT count(*) FROM c");

// Keeps nothing and gives up at its second row, as a store that cannot take more would.
class GivingUpSink final : public WireRowDiscarder {
public:
    int rows = 0;
    void startRow() override
    {
        // Pre-increment lets the first row pass and makes the second throw.
        if (++rows == 2)
            throw Exception(QStringLiteral("full"));
    }
};

// How a connection that sent bad input ends.
enum class Ending {
    ClientLeaves, // with a half frame behind
    ServerCloses, // after a refusal (which a reset may eat)
    ErrorReply, // a well-framed message of the wrong shape: the session goes on
};

// Reads a data set whose rows begin with a key in ascending order, pausing now and then as a slow
// client would, and tells whether every row came once and in order.
class SlowOrderedSink final : public WireRowDiscarder {
public:
    int rows = 0;
    bool inOrder = true;
    void startRow() override
    {
        // From the first row on, before the kernel has grown the socket's receive buffer.
        if (++rows % 20000 == 1)
            QThread::msleep(300);
        // keyNext marks the next text as the row's first field, its ascending key. Later texts in
        // the row are ignored.
        keyNext = true;
    }
    void addText(QString&& value) override
    {
        if (!keyNext)
            return;
        keyNext = false;
        // The comparison is strict, so a repeated key also counts as out of order.
        inOrder = inOrder && value > last;
        last = std::move(value);
    }

private:
    bool keyNext = false;
    QString last;
};

} // namespace

// Registers Ending so it can sit in a QTest data column.
Q_DECLARE_METATYPE(Ending)

class TestWireServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void logOnAndListAccountSets();
    void queryReturnsTypedRows();
    void serverErrorsKeepTheConnection_data();
    void serverErrorsKeepTheConnection();
    void execSpMovesAndFillsOutputs();
    void twoClientsInDifferentAccountSets();
    void backupStreamsToTheDevice();
    void failingDeviceDrainsTheStream();
    void otherServerClassIsRefused_data();
    void otherServerClassIsRefused();
    void multiServerAnswersItsPortsClass();
    void addressNotAllowed();
    void badInputOnOneConnectionSparesAnother_data();
    void badInputOnOneConnectionSparesAnother();
    void connectionFloodIsTurnedAway();
    void largeResultSetArrivesInPackets();
    void sinkThatGivesUpDropsTheConnection();
    void silentServerTimesOut();
    void callTimeoutDisconnects();
    void serverKilledMidCallFailsAtOnce();
    void clientTextsAreChinese_data();
    void clientTextsAreChinese();

private:
    void logOn(WireClient& client, const QString& db);

    BksvrProcess server;
};

// Starts the shared server once, with no extra options, before any test. A failure here ends the
// run with the start error.
void TestWireServer::initTestCase()
{
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
}

// Connects with the default server class and a connect timeout scaled by TestTime::bound, then
// selects the account set with ChangeDb, which must answer true. A QCOMPARE failure inside this
// helper returns only from the helper, so the caller goes on.
void TestWireServer::logOn(WireClient& client, const QString& db)
{
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid(),
        TestTime::bound(WireClient::DefaultConnectTimeoutMs));
    QCOMPARE(client.call(QStringLiteral("ChangeDb"), { db }).result, QVariant(true));
}

// Walks the opening sequence a client uses: KeepConnection and ConnectDb by reference, ChangeDb to
// master, GetZt, then the list of account sets from the pv_sp_Open provider.
void TestWireServer::logOnAndListAccountSets()
{
    WireClient client;
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    QVERIFY(client.isConnected());

    QVariantList keep = { 0 };
    // callByRef returns the call's result and writes the returned values into the list.
    // KeepConnection gives null and leaves the 0 unchanged.
    QCOMPARE(client.callByRef(QStringLiteral("KeepConnection"), keep), QVariant());
    QCOMPARE(keep, QVariantList { 0 });
    QVariantList connectArgs = { QStringLiteral("WS-01"), QStringLiteral("127.0.0.1"), QString() };
    QCOMPARE(client.callByRef(QStringLiteral("ConnectDb"), connectArgs), QVariant(true));
    QCOMPARE(client.call(QStringLiteral("ChangeDb"), { QStringLiteral("master") }).result, QVariant(true));
    client.call(QStringLiteral("GetZt"), { 0, QString() });

    const WireTable sets = client.openProvider(QStringLiteral("pv_sp_Open"));
    QCOMPARE(sets.fields, (QStringList { QStringLiteral("DBNAME"), QStringLiteral("FULLNAME") }));
    QCOMPARE(sets.rows.size(), 2);
    QCOMPARE(sets.rows[0][0], QVariant(QStringLiteral("ZT001")));
    QVERIFY(!sets.rows[0][1].toString().isEmpty());
    // The server log must record the peer address of this connection.
    QVERIFY(server.log().contains(u"connection from 127.0.0.1"));
}

void TestWireServer::queryReturnsTypedRows()
{
    WireClient client;
    logOn(client, QStringLiteral("zt001"));
    // SetQuerySQL stores the text on the connection; pv_qry_Open then runs it and returns fields
    // and rows.
    client.call(QStringLiteral("SetQuerySQL"),
        { QStringLiteral(
            "SELECT TypeId, ParId, Level, Price, FullName FROM Goods WHERE Level <= 1 ORDER BY TypeId") });
    const WireTable t = client.openProvider(QStringLiteral("pv_qry_Open"));
    QCOMPARE(t.fields,
        (QStringList { QStringLiteral("TypeId"), QStringLiteral("ParId"), QStringLiteral("Level"),
            QStringLiteral("Price"), QStringLiteral("FullName") }));
    QVERIFY(t.rows.size() > 1);
    // A null column arrives as an invalid QVariant, integers arrive as qlonglong and text as
    // QString.
    QCOMPARE(t.rows[0][1], QVariant()); // the root has no parent
    QCOMPARE(t.rows[0][2].typeId(), QMetaType::LongLong);
    QCOMPARE(t.rows[0][4].typeId(), QMetaType::QString);

    // The provider answers the last text given on this connection.
    client.call(
        QStringLiteral("SetQuerySQL"), { QStringLiteral("SELECT 1.5 AS a, x'00ff' AS b WHERE 1 = 0") });
    // The first text matches no rows, and only this second text may be run. Its real and blob
    // columns must arrive as a double and as bytes holding a zero.
    client.call(QStringLiteral("SetQuerySQL"), { QStringLiteral("SELECT 1.5 AS a, x'00ff' AS b") });
    const WireTable one = client.openProvider(QStringLiteral("pv_qry_Open"));
    QCOMPARE(one.rows.size(), 1);
    QCOMPARE(one.rows[0][0], QVariant(1.5));
    QCOMPARE(one.rows[0][1], QVariant(QByteArray("\0\xff", 2)));
}

void TestWireServer::serverErrorsKeepTheConnection_data()
{
    // Each row gives an operation, its args and a text the server's error must contain; an empty
    // text only requires some message. The operation SQL is a marker for running the args as a
    // query through SetQuerySQL and pv_qry_Open.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("unknown operation")
        << QStringLiteral("DropEverything") << QVariantList() << QStringLiteral("不支持操作“DropEverything”");
    QTest::newRow("account set the catalogue lacks")
        << QStringLiteral("ChangeDb") << QVariantList { QStringLiteral("../ZT001") } << QString();
    QTest::newRow("ChangeDb with a number")
        << QStringLiteral("ChangeDb") << QVariantList { 5 } << QStringLiteral("必须是文本");
    QTest::newRow("SQL error names SQLite's message")
        << QStringLiteral("SQL") << QVariantList { QStringLiteral("SELECT * FROM NoSuchTable") }
        << QStringLiteral("NoSuchTable");
    QTest::newRow("write refused") << QStringLiteral("SQL")
                                   << QVariantList { QStringLiteral("DELETE FROM Goods") } << QString();
    QTest::newRow("unknown procedure")
        << QStringLiteral("ExecSP") << QVariantList { QStringLiteral("P_NoSuch;1"), QVariant(), QVariant() }
        << QString();
    QTest::newRow("packed list of the wrong shape")
        << QStringLiteral("ExecSP")
        << QVariantList { QStringLiteral("P_BaseInfo_MoveNode;1"), QVariantList { 1, 2 }, QVariant() }
        << QStringLiteral("7 项列表");
}

// Expects a WireError with cause Server. The same connection must then still answer ChangeDb, and
// the server log must gain a failure line.
void TestWireServer::serverErrorsKeepTheConnection()
{
    QFETCH(QString, operation);
    QFETCH(QVariantList, args);
    QFETCH(QString, messagePart);
    WireClient client;
    logOn(client, QStringLiteral("ZT001"));
    const qsizetype failuresLogged = server.log().count(u" failed: ");
    try {
        if (operation == u"SQL") {
            client.call(QStringLiteral("SetQuerySQL"), args);
            client.openProvider(QStringLiteral("pv_qry_Open"));
        } else {
            client.call(operation, args);
        }
        // Reached only if no exception was thrown.
        QFAIL("no error");
    } catch (const WireError& e) {
        QCOMPARE(e.cause(), WireError::Cause::Server);
        QVERIFY(!e.message().isEmpty());
        QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
    }
    QVERIFY(client.isConnected());
    QCOMPARE(client.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT002") }).result, QVariant(true));
    // QTRY_VERIFY polls, since the server may write its log line after the reply has arrived.
    QTRY_VERIFY(server.log().count(u" failed: ") > failuresLogged); // this failure, not an earlier one
}

// Finds a level-2 leaf whose parent has another child that has children, and moves the leaf under
// that sibling with P_BaseInfo_MoveNode. It checks the returned output list, then repeats the same
// move.
void TestWireServer::execSpMovesAndFillsOutputs()
{
    WireClient client;
    logOn(client, QStringLiteral("ZT002"));
    client.call(QStringLiteral("SetQuerySQL"),
        { QStringLiteral(
            "SELECT c.TypeId, c.ParId, c.Level, s.TypeId FROM Goods c JOIN Goods s ON s.ParId = c.ParId "
            "AND s.TypeId <> c.TypeId AND s.HasChild = 1 WHERE c.HasChild = 0 AND c.Level = 2 LIMIT 1") });
    const WireTable pick = client.openProvider(QStringLiteral("pv_qry_Open"));
    QCOMPARE(pick.rows.size(), 1);
    const QString id = pick.rows[0][0].toString(), parent = pick.rows[0][1].toString();
    const QString sibling = pick.rows[0][3].toString();
    const int level = pick.rows[0][2].toInt();

    // args[2] starts null; callByRef writes the output parameters there, each as a seven-item
    // list.
    QVariantList args = { QStringLiteral("P_BaseInfo_MoveNode;1"),
        QVariant(packedMove(QStringLiteral("Goods"), id, parent, sibling, level + 1)), QVariant() };
    QCOMPARE(client.callByRef(QStringLiteral("ExecSP"), args), QVariant(0));
    const QVariantList out = args[2].toList();
    QVERIFY(!out.isEmpty());
    bool newIdFilled = false;
    for (const QVariant& p : out) {
        const QVariantList item = p.toList();
        QCOMPARE(item.size(), 7);
        // Parameter names are compared without regard to case.
        if (item[0].toString().compare(u"@szNewID", Qt::CaseInsensitive) == 0)
            newIdFilled = !item[1].toString().isEmpty();
    }
    QVERIFY(newIdFilled);

    // Moving it again from its old parent is refused with a negative code, not an error.
    args = { QStringLiteral("P_BaseInfo_MoveNode;1"),
        QVariant(packedMove(QStringLiteral("Goods"), id, parent, sibling, level + 1)), QVariant() };
    // After the first move the leaf is no longer under its old parent, so the repeated call
    // answers with a negative code.
    QVERIFY(client.callByRef(QStringLiteral("ExecSP"), args).toInt() < 0);
}

// One client's move shows in its account set and not in the other client's.
void TestWireServer::twoClientsInDifferentAccountSets()
{
    // Each client logs on to its own account set. Client a counts MoveJournal rows before and
    // after b's move, and b moves a level-3 leaf under another level-1 node.
    WireClient a, b;
    logOn(a, QStringLiteral("ZT001"));
    logOn(b, QStringLiteral("ZT002"));
    const QString sql = QStringLiteral("SELECT count(*) FROM MoveJournal");
    a.call(QStringLiteral("SetQuerySQL"), { sql });
    b.call(QStringLiteral("SetQuerySQL"),
        { QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE HasChild = 0 "
                         "AND Level = 3 ORDER BY TypeId LIMIT 1") });
    const qlonglong journalA = a.openProvider(QStringLiteral("pv_qry_Open")).rows[0][0].toLongLong();
    const QVariantList leaf = b.openProvider(QStringLiteral("pv_qry_Open")).rows[0];
    // The subquery selects the leaf's grandparent, so the target is a level-1 node other than that
    // one and the move really changes the tree.
    b.call(QStringLiteral("SetQuerySQL"),
        { QStringLiteral("SELECT TypeId FROM Goods WHERE Level = 1 AND TypeId <> "
                         "(SELECT ParId FROM Goods WHERE TypeId = '%1') LIMIT 1")
                .arg(leaf[1].toString()) });
    const QString target = b.openProvider(QStringLiteral("pv_qry_Open")).rows[0][0].toString();
    QCOMPARE(b.call(QStringLiteral("ExecSP"),
                  { QStringLiteral("P_BaseInfo_MoveNode;1"),
                      QVariant(packedMove(
                          QStringLiteral("Goods"), leaf[0].toString(), leaf[1].toString(), target, 2)),
                      QVariant() })
                 .result,
        QVariant(0));
    a.call(QStringLiteral("SetQuerySQL"), { sql });
    // a's journal count must be unchanged by b's move in the other account set.
    QCOMPARE(a.openProvider(QStringLiteral("pv_qry_Open")).rows[0][0].toLongLong(), journalA);
    b.call(QStringLiteral("SetQuerySQL"),
        { QStringLiteral("SELECT ParId FROM Goods WHERE TypeId = '%1'").arg(leaf[0].toString()) });
    // b's own account set shows the leaf's new parent.
    QCOMPARE(b.openProvider(QStringLiteral("pv_qry_Open")).rows[0][0].toString(), target);
}

// BackupDatabase by reference leaves 0 in args[3], and a second call with the same name gets -1.
// The backup is then downloaded into a QBuffer and compared byte for byte with the file in the
// server's data directory.
void TestWireServer::backupStreamsToTheDevice()
{
    WireClient client;
    logOn(client, QStringLiteral("ZT001"));
    QVariantList args
        = { QStringLiteral("ZT001"), QStringLiteral("ZT001-20240102-030405"), QStringLiteral("ZT001"), 0 };
    QCOMPARE(client.callByRef(QStringLiteral("BackupDatabase"), args), QVariant(0));
    QCOMPARE(args[3], QVariant(0));
    QCOMPARE(client.call(QStringLiteral("BackupDatabase"), args).result, QVariant(-1));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    qint64 lastProgress = -1;
    const WireDownload done = client.download(QStringLiteral("ZT001-20240102-030405"), out,
        WireClient::DefaultCallTimeoutMs, [&](qint64 received, qint64) { lastProgress = received; });
    QCOMPARE(done.errorText, QString());
    QVERIFY(done.announcedSize > 1000);
    QCOMPARE(done.written, done.announcedSize);
    QCOMPARE(lastProgress, done.announcedSize);
    QCOMPARE(out.data().size(), done.announcedSize);
    // The data must begin with the zip local header signature, matching the .ZIP file on the
    // server.
    QVERIFY(out.data().startsWith("PK\x03\x04"));
    QFile onServer(server.dataDir() + QStringLiteral("/backup/ZT001-20240102-030405.ZIP"));
    QVERIFY(onServer.open(QIODevice::ReadOnly));
    QCOMPARE(out.data(), onServer.readAll());

    QBuffer none;
    none.open(QIODevice::WriteOnly);
    // An unknown name reports an error in the result instead of throwing, and nothing is written
    // to the device.
    const WireDownload unknown = client.download(QStringLiteral("NoSuchBackup"), none);
    QVERIFY(!unknown.errorText.isEmpty());
    QCOMPARE(none.size(), 0);
    QVERIFY_THROWS_EXCEPTION(
        Exception, client.call(QStringLiteral("GetBackUpFileServer"), { QStringLiteral("x") }));
}

// The device takes one write and fails the next. The download must then fail with the device's
// error as an Exception that is not a WireError, and the connection must stay usable for the next
// call.
void TestWireServer::failingDeviceDrainsTheStream()
{
    WireClient client;
    logOn(client, QStringLiteral("ZT002"));
    QVariantList args
        = { QStringLiteral("ZT002"), QStringLiteral("ZT002-drain"), QStringLiteral("ZT002"), 0 };
    QCOMPARE(client.call(QStringLiteral("BackupDatabase"), args).result, QVariant(0));
    FailingDevice device(1);
    try {
        client.download(QStringLiteral("ZT002-drain"), device);
        QFAIL("no error");
    } catch (const WireError&) {
        QFAIL("the device's failure is not the connection's");
    } catch (const Exception& e) {
        QVERIFY2(e.message().contains(u"disk full"), qPrintable(e.message()));
    }
    QVERIFY(client.isConnected());
    QCOMPARE(client.call(QStringLiteral("ChangeDb"), { QStringLiteral("master") }).result, QVariant(true));
}

void TestWireServer::otherServerClassIsRefused_data()
{
    // Gives the class of another port, a random class and the null guid. The server, which serves
    // the default class, must refuse all three.
    QTest::addColumn<QUuid>("guid");
    QTest::newRow("port 215's class") << ServerGuids::ofPort(215);
    QTest::newRow("an unknown class") << QUuid::createUuid();
    QTest::newRow("null") << QUuid();
}

void TestWireServer::otherServerClassIsRefused()
{
    QFETCH(QUuid, guid);
    WireClient client;
    // connectFailure returns the connect error text, and an empty text when connecting worked, as
    // connectionFloodIsTurnedAway relies on.
    const QString error = connectFailure(client, server.host(), server.port(), guid);
    QVERIFY2(error.contains(u"不提供所请求的服务器类"), qPrintable(error));
    // The refusal does not tell a stranger which class would be served.
    QVERIFY2(!error.contains(ServerGuids::defaultGuid().toString(QUuid::WithoutBraces), Qt::CaseInsensitive),
        qPrintable(error));
    QVERIFY(!client.isConnected());
    // After a refusal the client stays disconnected, and any call throws WireError.
    QVERIFY_THROWS_EXCEPTION(WireError, client.call(QStringLiteral("KeepConnection"), { 0 }));
}

// --multi on a port outside 212..291 serves the default class, as the client's port rule expects.
void TestWireServer::multiServerAnswersItsPortsClass()
{
    BksvrProcess multi;
    QString error;
    QVERIFY2(multi.start({ QStringLiteral("--multi") }, &error), qPrintable(error));
    const QUuid expected = ServerGuids::ofPort(multi.port());
    WireClient client;
    // Connecting with the class for this port must work, while the class for port 291 must be
    // refused.
    client.connectToServer(multi.host(), multi.port(), expected);
    WireClient other;
    QVERIFY(!connectFailure(other, multi.host(), multi.port(), ServerGuids::ofPort(291)).isEmpty());
}

// An address --allow does not list is refused at the door; a listed one logs on.
void TestWireServer::addressNotAllowed()
{
    BksvrProcess guarded;
    QString error;
    // The allow list names only two other addresses, so the local client is refused with a message
    // naming its own address.
    QVERIFY2(guarded.start({ QStringLiteral("--allow"), QStringLiteral("10.1.2.3,10.1.2.4") }, &error),
        qPrintable(error));
    WireClient client;
    const QString refusal
        = connectFailure(client, guarded.host(), guarded.port(), ServerGuids::defaultGuid());
    QVERIFY2(refusal.contains(u"客户端地址 127.0.0.1 不在本服务器允许的范围内"), qPrintable(refusal));
    QVERIFY(!client.isConnected());

    BksvrProcess open;
    QVERIFY2(
        open.start({ QStringLiteral("--allow"), QStringLiteral("127.0.0.1") }, &error), qPrintable(error));
    WireClient local;
    local.connectToServer(open.host(), open.port(), ServerGuids::defaultGuid());
    QCOMPARE(
        local.call(QStringLiteral("ConnectDb"), { QString(), QString(), QString() }).result, QVariant(true));
}

void TestWireServer::badInputOnOneConnectionSparesAnother_data()
{
    // helloFirst tells whether the raw socket sends a valid opening before the bad bytes. ending
    // tells how the bad connection must finish.
    QTest::addColumn<bool>("helloFirst");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("text instead of frames")
        << false << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << Ending::ServerCloses;
    QTest::newRow("4 GiB length") << false << QByteArray::fromHex("ffffffff01") << Ending::ServerCloses;
    QTest::newRow("just over the limit, after the opening")
        << true << QByteArray::fromHex("0040000101") << Ending::ServerCloses;
    // The header promises more bytes than are sent, so the server holds a partial frame when the
    // client aborts.
    QTest::newRow("half a frame, then gone")
        << true << QByteArray::fromHex("0000100001a1") << Ending::ClientLeaves;
    QTest::newRow("half a header, then gone") << false << QByteArray::fromHex("0000") << Ending::ClientLeaves;
    QTest::newRow("a call before the opening")
        << false << rawFrame(callWithRawArgs(QByteArray::fromHex("80"))) << Ending::ServerCloses;
    // After a good opening, a well-framed message that is not a map gets an error reply, and the
    // session stays open.
    QTest::newRow("invalid UTF-8 at the top, after the opening")
        << true << rawFrame(QByteArray::fromHex("62c328")) << Ending::ErrorReply;
    QTest::newRow("a chunk from the client") << true << rawFrame("data", 2) << Ending::ServerCloses;
    // An error reply to the garbled message, then a refusal for the bad frame after it.
    QTest::newRow("random bytes") << true << QByteArray::fromHex("00000007018d13ff00a1c26500000002aa")
                                  << Ending::ServerCloses;
}

// Logs on a good client first. After the bad connection ends, the good client must still query and
// a fresh client must log on, so bad input harms only its own connection.
void TestWireServer::badInputOnOneConnectionSparesAnother()
{
    QFETCH(bool, helloFirst);
    QFETCH(QByteArray, bytes);
    QFETCH(Ending, ending);
    WireClient good;
    logOn(good, QStringLiteral("ZT001"));

    QTcpSocket bad;
    bad.connectToHost(server.host(), server.port());
    QVERIFY(bad.waitForConnected(5000));
    if (helloFirst) {
        bad.write(helloFrame(ServerGuids::defaultGuid()));
        // The server's reply to Hello is read and dropped, so it is not taken for the reply to the
        // bad bytes.
        QVERIFY(bad.waitForReadyRead(5000));
        bad.readAll();
    }
    bad.write(bytes);
    QVERIFY(bad.waitForBytesWritten(5000));
    if (ending == Ending::ClientLeaves) {
        bad.abort();
    } else {
        QByteArray answer;
        WireCodec::Parsed reply;
        QElapsedTimer clock;
        clock.start();
        // Reads in 100 ms waits for up to 5 seconds. For ErrorReply it stops once one whole frame
        // has been parsed; otherwise it waits until the server closes the socket.
        while (bad.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 5000
            && !(ending == Ending::ErrorReply && reply.status == WireCodec::Parsed::Status::Complete)) {
            bad.waitForReadyRead(100);
            answer += bad.readAll();
            // Everything read so far is parsed again from the start, so the result stays
            // Incomplete until a full frame is there.
            reply = WireCodec::parse(answer);
        }
        if (ending == Ending::ErrorReply) {
            QCOMPARE(reply.status, WireCodec::Parsed::Status::Complete);
            QCOMPARE(reply.message.type, WireMessage::Type::Error);
            QCOMPARE(reply.message.id, 0);
            QCOMPARE(bad.state(), QAbstractSocket::ConnectedState);
        } else {
            // For ServerCloses the server must have closed the socket within the wait.
            QCOMPARE(bad.state(), QAbstractSocket::UnconnectedState);
        }
    }

    QVERIFY(server.isRunning());
    good.call(QStringLiteral("SetQuerySQL"), { QStringLiteral("SELECT count(*) FROM Goods") });
    QVERIFY(good.openProvider(QStringLiteral("pv_qry_Open")).rows[0][0].toLongLong() > 0);
    WireClient fresh;
    logOn(fresh, QStringLiteral("ZT002"));
}

// More connections than the server's open-file limit has room for: the extra ones are refused,
// the server stays up, and serves new clients once the crowd has gone.
void TestWireServer::connectionFloodIsTurnedAway()
{
    // Lowers this process's open-file limit to 160 only while starting the server, which inherits
    // it, and then restores it.
    rlimit files {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit few { 160, files.rlim_max }; // inherited by the server
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &few), 0);
    BksvrProcess crowded;
    QString error;
    const bool started = crowded.start({}, &error);
    // Restored before QVERIFY2, so a failed start cannot leave the test process with the low
    // limit.
    setrlimit(RLIMIT_NOFILE, &files);
    QVERIFY2(started, qPrintable(error));

    WireClient early;
    early.connectToServer(crowded.host(), crowded.port(), ServerGuids::defaultGuid());
    QCOMPARE(early.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT001") }).result, QVariant(true));

    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    // 150 bare sockets that never send Hello hold the server's descriptors. With 160 allowed and
    // some already in use, the late client must be refused.
    for (int i = 0; i < 150; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(crowded.host(), crowded.port());
        QVERIFY(crowd.back()->waitForConnected(TestTime::bound(5000)));
    }
    WireClient late;
    QVERIFY(connectFailure(
        late, crowded.host(), crowded.port(), ServerGuids::defaultGuid(), TestTime::bound(5000))
                .contains(u"连接已满"));
    QVERIFY(crowded.isRunning());
    early.call(QStringLiteral("SetQuerySQL"), { QStringLiteral("SELECT count(*) FROM Goods") });
    QVERIFY(early.openProvider(QStringLiteral("pv_qry_Open")).rows[0][0].toLongLong() > 0);

    // Destroying the sockets closes them, and the server may take a moment to notice. New clients
    // are tried every 50 ms, for up to the bounded 5 seconds, until one connects.
    crowd.clear();
    QElapsedTimer clock;
    clock.start();
    QString refused;
    do {
        WireClient fresh;
        refused = connectFailure(fresh, crowded.host(), crowded.port(), ServerGuids::defaultGuid());
    } while (!refused.isEmpty() && clock.elapsed() < TestTime::bound(5000) && (QTest::qWait(50), true));
    QCOMPARE(refused, QString());
    QVERIFY(crowded.isRunning());
}

// 100,000 goods of 12 fields: far more than one frame, assembled from row packets.
void TestWireServer::largeResultSetArrivesInPackets()
{
    BksvrProcess big;
    QString error;
    QVERIFY2(big.start({}, &error, 100000), qPrintable(error));
    WireClient client;
    client.connectToServer(big.host(), big.port(), ServerGuids::defaultGuid());
    client.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT001") });
    client.call(QStringLiteral("SetQuerySQL"), { QStringLiteral("SELECT * FROM Goods ORDER BY TypeId") });
    QElapsedTimer clock;
    clock.start();
    const WireTable goods = client.openProvider(QStringLiteral("pv_qry_Open"));
    // The elapsed time is only printed and never asserted.
    qInfo("100,000 goods over the wire in %lld ms", clock.elapsed());
    QVERIFY(goods.rows.size() >= 100000);
    QVERIFY(goods.fields.size() >= 10);
    QCOMPARE(goods.rows.last().size(), goods.fields.size());
    QVERIFY(goods.rows[0][1].toString() < goods.rows.last()[1].toString());

    // A client that pauses lets the socket fill: the reply then waits in the server's buffer and
    // must still come whole and in order.
    client.call(
        QStringLiteral("SetQuerySQL"), { QStringLiteral("SELECT TypeId, * FROM Goods ORDER BY TypeId") });
    SlowOrderedSink slow;
    // With a sink the rows are not kept in a WireTable; the sink counts and checks them as they
    // arrive.
    client.openProvider(QStringLiteral("pv_qry_Open"), slow);
    QCOMPARE(slow.rows, goods.rows.size());
    QVERIFY(slow.inOrder);
}

// The rest of a data set cannot be skipped once a sink stops mid-packet: the connection ends at
// once, and a new one serves the same query whole.
void TestWireServer::sinkThatGivesUpDropsTheConnection()
{
    WireClient client;
    logOn(client, QStringLiteral("ZT001"));
    const QString sql = QStringLiteral("SELECT TypeId FROM Goods");
    client.call(QStringLiteral("SetQuerySQL"), { sql });
    GivingUpSink sink;
    // The sink's exception passes out of openProvider, and the client must then be disconnected.
    QVERIFY_THROWS_EXCEPTION(Exception, client.openProvider(QStringLiteral("pv_qry_Open"), sink));
    QVERIFY(!client.isConnected());
    // logOn on the same client object connects it again.
    logOn(client, QStringLiteral("ZT001"));
    client.call(QStringLiteral("SetQuerySQL"), { sql });
    QVERIFY(client.openProvider(QStringLiteral("pv_qry_Open")).rows.size() > 2);
}

// A server that accepts the connection but never answers the opening: connect gives up in time.
void TestWireServer::silentServerTimesOut()
{
    // A QTcpServer that listens but never answers stands in for a silent server. The 500 ms
    // connect timeout must give up well within 3 seconds.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    WireClient client;
    QElapsedTimer clock;
    clock.start();
    const QString error = connectFailure(
        client, QStringLiteral("127.0.0.1"), silent.serverPort(), ServerGuids::defaultGuid(), 500);
    QVERIFY(!error.isEmpty());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!client.isConnected());

    // Listening and then closing at once gives a local port with no listener, for a refused
    // connection.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 unused = closed.serverPort();
    closed.close();
    QVERIFY(!connectFailure(client, QStringLiteral("127.0.0.1"), unused, ServerGuids::defaultGuid(), 2000)
                 .isEmpty());
}

// The 300 ms timeout passed to openProvider runs out while SlowQuery is still running. The client
// must then raise a Connection error within 2 seconds and drop the connection.
void TestWireServer::callTimeoutDisconnects()
{
    BksvrProcess slow;
    QString error;
    QVERIFY2(slow.start({}, &error), qPrintable(error));
    WireClient client;
    client.connectToServer(slow.host(), slow.port(), ServerGuids::defaultGuid());
    client.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT001") });
    client.call(QStringLiteral("SetQuerySQL"), { SlowQuery });
    QElapsedTimer clock;
    clock.start();
    try {
        client.openProvider(QStringLiteral("pv_qry_Open"), 300);
        QFAIL("no timeout");
    } catch (const WireError& e) {
        QCOMPARE(e.cause(), WireError::Cause::Connection);
    }
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(!client.isConnected());
    slow.kill();
}

// A thread kills the server 300 ms into the slow query while this thread is blocked in
// openProvider. A Connection error must follow soon after.
void TestWireServer::serverKilledMidCallFailsAtOnce()
{
    BksvrProcess doomed;
    QString error;
    QVERIFY2(doomed.start({}, &error), qPrintable(error));
    WireClient client;
    client.connectToServer(doomed.host(), doomed.port(), ServerGuids::defaultGuid());
    client.call(QStringLiteral("ChangeDb"), { QStringLiteral("ZT001") });
    client.call(QStringLiteral("SetQuerySQL"), { SlowQuery });
    QElapsedTimer clock;
    std::jthread killer = killLater(doomed.pid(), 300);
    clock.start();
    try {
        client.openProvider(QStringLiteral("pv_qry_Open"));
        killer.join();
        QFAIL("no error");
    } catch (const WireError& e) {
        // Joining first makes sure the kill has happened before the checks below.
        killer.join();
        QCOMPARE(e.cause(), WireError::Cause::Connection);
        QVERIFY2(e.message().contains(u"断开"), qPrintable(e.message()));
    }
    QVERIFY2(clock.elapsed() < 300 + TestTime::bound(2000), qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!client.isConnected());
    QVERIFY_THROWS_EXCEPTION(WireError, client.call(QStringLiteral("KeepConnection"), { 0 }));
}

// The client's own texts name the case in Chinese; the system's English text is only a detail in
// full-width brackets, and a decoder's complaint stays out of the message.
void TestWireServer::clientTextsAreChinese_data()
{
    QTest::addColumn<QByteArray>("answer"); // null: nobody listens; empty: the server hangs up
    QTest::addColumn<QString>("pattern");
    // A regex for the peer address with any port, put into each expected pattern.
    const QString peer = QStringLiteral("127\\.0\\.0\\.1:\\d+");
    QTest::newRow("refused") << QByteArray()
                             << QStringLiteral("^无法连接到后台服务器 %1：连接被拒绝，后台服务器可能没有运行"
                                               "（Connection refused）$")
                                    .arg(peer);
    QTest::newRow("closed") << QByteArray("")
                            << QStringLiteral("^与后台服务器 %1 的连接已断开：后台服务器关闭了连接"
                                              "（The remote host closed the connection）$")
                                   .arg(peer);
    // The answer is a frame of a kind the client does not accept.
    QTest::newRow("garbled") << rawFrame("x", 99)
                             << QStringLiteral("^后台服务器 %1 的应答无法识别$").arg(peer);
}

// A thread runs a one-shot listener and sends the row's answer. The promise hands the port to this
// thread before the client connects, so the connect cannot race the listen.
void TestWireServer::clientTextsAreChinese()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, pattern);
    std::promise<quint16> listening;
    std::jthread server([&] {
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost, 0);
        // Port 0 tells the test thread that nobody listens; the listener then returns without
        // accepting.
        listening.set_value(answer.isNull() ? 0 : listener.serverPort());
        if (answer.isNull() || !listener.waitForNewConnection(5000))
            return;
        std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
        // The client's Hello is read and dropped before answering.
        socket->waitForReadyRead(5000);
        socket->readAll();
        if (answer.isEmpty()) {
            // An empty answer closes the connection without a reply.
            socket->disconnectFromHost();
            socket->waitForDisconnected(5000);
            return;
        }
        socket->write(answer);
        socket->waitForBytesWritten(5000);
        // Keeps the socket open until the client hangs up after reading the reply.
        socket->waitForDisconnected(5000);
    });
    quint16 port = listening.get_future().get();
    // A port released at once by a closed listener stands in for one with no server.
    if (port == 0) { // a port nobody listens on
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    WireClient client;
    const QString error
        = connectFailure(client, QStringLiteral("127.0.0.1"), port, ServerGuids::defaultGuid(), 5000);
    // Joined before the check, so the listener thread has finished with answer and its socket.
    server.join();
    QVERIFY2(QRegularExpression(pattern).match(error).hasMatch(), qPrintable(error));
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestWireServer)
#include "TestWireServer.moc"

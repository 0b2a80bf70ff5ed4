// A real bksvr keeps its data folder in order: backup names that the file system cannot take are
// invalid names, a crashed backup's temporary files go at the next start, and a catalogue entry
// that names a foreign file leaves that file as it was.
#include "server/SqliteConnection.h"
#include "tests/support/BksvrProcess.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

QStringList backupFiles(const BksvrProcess& server)
{
    return QDir(server.dataDir() + u"/backup"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

const QStringList Leftovers = { u".ZT001-x-0123abcd.db"_s, u".ZT001-x-0123abcd.db-journal"_s,
    u".ZT001-x-0123abcd.zip"_s, u".ZT001-x-0123abcd.zip.Ab12Cd"_s };
}

class TestServerHousekeeping : public QObject {
    Q_OBJECT

private slots:
    void tooLongBackupNameIsInvalid();
    void crashedBackupLeavesNothingBehind();
    void foreignFileInCatalogueIsLeftAlone();
};

// Today's fault: the name passed the check and the archive failed with "File name too long",
// which the tool takes for a missing backup folder.
void TestServerHousekeeping::tooLongBackupNameIsInvalid()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
    WireClient client;
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    QVariantList args = { u"ZT001"_s, QString(128, QChar(0x540D)), u"ZT001"_s, 0 };
    try {
        client.call(u"BackupDatabase"_s, args);
        QFAIL("the backup was made");
    } catch (const WireError& e) {
        QVERIFY2(e.message().contains(u"不合法"_s), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(u"无法打开备份设备"_s), qPrintable(e.message()));
    }
    QCOMPARE(backupFiles(server), QStringList());
}

void TestServerHousekeeping::crashedBackupLeavesNothingBehind()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
    WireClient client;
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    QCOMPARE(
        client.call(u"BackupDatabase"_s, { u"ZT001"_s, u"ZT001-kept"_s, u"ZT001"_s, 0 }).result, QVariant(0));
    client.disconnectFromServer();
    server.kill();
    const QString folder = server.dataDir() + u"/backup/"_s;
    for (const QString& file : Leftovers)
        QVERIFY(touch(folder + file));
    QVERIFY(touch(folder + u".ZT001-notes"_s)); // not one of ours: stays

    QString report;
    QCOMPARE(server.check(&report), 0); // the account sets are fine
    for (const QString& file : Leftovers)
        QVERIFY2(report.contains(u"中断的备份留下的临时文件：%1"_s.arg(file)), qPrintable(report));
    QVERIFY(!report.contains(u"ZT001-kept"_s));

    QVERIFY2(server.restart({}, &error), qPrintable(error));
    QCOMPARE(backupFiles(server), QStringList({ u".ZT001-notes"_s, u"ZT001-kept.ZIP"_s }));
    QVERIFY(server.log().contains(u"removed .ZT001-x-0123abcd.zip.Ab12Cd"_s));
}

// Today's fault: the file was switched to WAL before the check refused it.
void TestServerHousekeeping::foreignFileInCatalogueIsLeftAlone()
{
    BksvrProcess server;
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
    const QString foreign = server.dataDir() + u"/Foreign.db"_s;
    {
        auto db = SqliteConnection::open(foreign, SqliteConnection::Create, &error);
        QVERIFY2(db, qPrintable(error));
        QVERIFY2(db->exec(u"CREATE TABLE Notes (Text); INSERT INTO Notes VALUES ('keep me')"_s, &error),
            qPrintable(error));
        auto master
            = SqliteConnection::open(server.dataDir() + u"/master.db"_s, SqliteConnection::Existing, &error);
        QVERIFY2(master, qPrintable(error));
        QVERIFY2(master->exec(u"INSERT INTO AccountSets (DbName, FullName, FileName)"
                              " VALUES ('ZT009', '外来文件', 'Foreign.db')"_s,
                     &error),
            qPrintable(error));
    }
    const QByteArray before = fileDigest(foreign);
    WireClient client;
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    try {
        client.call(u"ChangeDb"_s, { u"ZT009"_s });
        QFAIL("a foreign file was taken for an account set");
    } catch (const WireError& e) {
        QVERIFY2(e.message().contains(u"不是账套数据库"_s), qPrintable(e.message()));
    }
    QCOMPARE(fileDigest(foreign), before);
    QVERIFY(!QFile::exists(foreign + u"-wal"_s));
    QCOMPARE(client.call(u"ChangeDb"_s, { u"ZT001"_s }).result, QVariant(true));
}

QTEST_GUILESS_MAIN(TestServerHousekeeping)
#include "TestServerHousekeeping.moc"

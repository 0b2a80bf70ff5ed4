// BackupDatabase on a real account set: the archive is a faithful, checkable copy; names that
// could escape the backup folder are refused; a name in use answers -1.
#include "DemoFolder.h"
#include "server/BackupWriter.h"
#include "server/SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Runs an external tool for up to 60 seconds; a timeout or crash gives -1, otherwise the exit
// code, with standard output copied when out is given.
int runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Hidden files are listed too, so a leftover dot-prefixed temporary archive would show.
QStringList backupFolderFiles(const DemoFolder& demo)
{
    return QDir(demo.dataDir() + u"/backup"_s).entryList(QDir::Files | QDir::Hidden);
}
}

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void unsafeNamesAreRefused_data();
    void unsafeNamesAreRefused();
    void longestNameIsMade();
    void archiveIsAFaithfulCopy();
    void sameNameAnswersMinusOne();
    void unwritableFolderNamesTheBackupDevice();
    void downloadPathNeedsAFinishedBackup();
};

// Each row is a name backup must refuse: path separators, parent references, a leading dot, a
// blank, shell and control characters, an empty name, and lengths past the limits.
void TestBackup::unsafeNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << u"../evil"_s;
    QTest::newRow("two dots") << u".."_s;
    QTest::newRow("dots inside") << u"a..b"_s;
    QTest::newRow("slash") << u"a/b"_s;
    QTest::newRow("absolute") << u"/tmp/evil"_s;
    QTest::newRow("backslash") << u"..\\evil"_s;
    QTest::newRow("hidden") << u".hidden"_s;
    QTest::newRow("blank") << u"a b"_s;
    QTest::newRow("shell characters") << u"a;rm"_s;
    QTest::newRow("control character") << u"a\nb"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("too long") << QString(129, u'x');
    // 384 bytes in UTF-8: the file system takes 255.
    QTest::newRow("128 Chinese characters") << QString(128, QChar(0x540D));
    // 79 three-byte characters; longestNameIsMade shows that 78 are accepted, so the temporary
    // names set the limit, not the final archive name.
    QTest::newRow("one character too many for the temporary names") << QString(79, QChar(0x540D));
}

void TestBackup::unsafeNamesAreRefused()
{
    QFETCH(QString, name);
    DemoFolder demo;
    auto db = demo.open();
    QString error;
    // A refused name gives Failed with the refusal fragment and leaves no trace: an empty backup
    // folder, no archive beside the data or at the absolute path, and no download path.
    QCOMPARE(db->backup(name, &error), int(BackupWriter::Failed));
    QVERIFY(error.contains(u"不合法"_s));
    QCOMPARE(backupFolderFiles(demo), QStringList());
    QCOMPARE(QDir(demo.dataDir()).entryList({ u"*.ZIP"_s }, QDir::Files), QStringList());
    QVERIFY(!QFile::exists(u"/tmp/evil.ZIP"_s));
    QVERIFY(demo.store().backupFilePath(name, &error).isEmpty());
}

// 78 characters of three bytes: every temporary name is exactly as long as the file system allows.
void TestBackup::longestNameIsMade()
{
    DemoFolder demo;
    auto db = demo.open();
    const QString name(78, QChar(0x540D));
    QString error;
    // The folder holds only the final archive, so no temporary file is left behind.
    QCOMPARE(db->backup(name, &error), int(BackupWriter::Made));
    QCOMPARE(backupFolderFiles(demo), QStringList({ BackupWriter::archiveName(name) }));
}

void TestBackup::archiveIsAFaithfulCopy()
{
    DemoFolder demo;
    auto db = demo.open();
    QString error, newId;
    // A committed move must be in the copy: the snapshot reads through the WAL.
    QCOMPARE(db->moveNode(u"Goods"_s, DemoFolder::Record, DemoFolder::HandTools, DemoFolder::PowerTools, 3,
                 &newId, {}, &error),
        0);
    // A date-like name is an ordinary valid name; its archive is the backup folder plus the name
    // plus .ZIP.
    const QString name = u"ZT001-20240102-030405"_s;
    QCOMPARE(db->backup(name, &error), int(BackupWriter::Made));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString archive = demo.store().backupFilePath(name, &error);
    QCOMPARE(archive, demo.dataDir() + u"/backup/ZT001-20240102-030405.ZIP"_s);
    QCOMPARE(backupFolderFiles(demo), QStringList({ u"ZT001-20240102-030405.ZIP"_s }));

    // unzip -t tests the archive and -Z1 lists member names one per line, which must be ZT001.db
    // alone.
    QCOMPARE(runTool(u"unzip"_s, { u"-t"_s, archive }), 0);
    QByteArray listing;
    QCOMPARE(runTool(u"unzip"_s, { u"-Z1"_s, archive }, &listing), 0);
    QCOMPARE(listing.trimmed(), QByteArray("ZT001.db"));

    // The extracted copy must open as an existing database, pass integrity_check, show Record
    // under PowerTools and hold as many Goods rows as the live set.
    QTemporaryDir out;
    QCOMPARE(runTool(u"unzip"_s, { u"-q"_s, archive, u"-d"_s, out.path() }), 0);
    auto copy = SqliteConnection::open(out.filePath(u"ZT001.db"_s), SqliteConnection::Existing, &error);
    QVERIFY2(copy, qPrintable(error));
    SqliteStatement integrity(copy->handle(), u"PRAGMA integrity_check"_s);
    QVERIFY(integrity.step());
    QCOMPARE(integrity.text(0), u"ok"_s);
    // The same rows as the live account set, the move included.
    SqliteStatement moved(copy->handle(), u"SELECT ParId FROM Goods WHERE TypeId = ?1"_s);
    QVERIFY(moved.bind(1, DemoFolder::Record).step());
    QCOMPARE(moved.text(0), DemoFolder::PowerTools);
    SqliteStatement rows(copy->handle(), u"SELECT count(*) FROM Goods"_s);
    QVERIFY(rows.step());
    QCOMPARE(int(rows.integer(0)), demo.count(u"SELECT count(*) FROM Goods"_s));
}

void TestBackup::sameNameAnswersMinusOne()
{
    DemoFolder demo;
    auto db = demo.open();
    QString error;
    // The first backup answers 0; a second with the same name answers Exists and leaves the
    // archive's bytes unchanged.
    QCOMPARE(db->backup(u"ZT001-same"_s, &error), 0);
    const QString archive = demo.store().backupFilePath(u"ZT001-same"_s, &error);
    QFile file(archive);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    QCOMPARE(db->backup(u"ZT001-same"_s, &error), int(BackupWriter::Exists));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
    // Another account set may not take the name either.
    QCOMPARE(demo.open(u"ZT002"_s)->backup(u"ZT001-same"_s, &error), int(BackupWriter::Exists));
    QCOMPARE(backupFolderFiles(demo), QStringList({ u"ZT001-same.ZIP"_s }));
}

void TestBackup::unwritableFolderNamesTheBackupDevice()
{
    DemoFolder demo;
    auto db = demo.open();
    // A file where the backup folder should be: nothing can be written there, not even as root.
    const QString folder = demo.dataDir() + u"/backup"_s;
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // With an empty regular file in place of the folder, the backup must fail and name the backup
    // device in its error.
    QCOMPARE(db->backup(u"ZT001-x"_s, &error), int(BackupWriter::Failed));
    QVERIFY2(error.contains(u"无法打开备份设备"_s), qPrintable(error));
}

void TestBackup::downloadPathNeedsAFinishedBackup()
{
    DemoFolder demo;
    QString error;
    // With no archive yet, no path is offered and the error carries the not-found fragment.
    QVERIFY(demo.store().backupFilePath(u"ZT001-none"_s, &error).isEmpty());
    QVERIFY2(error.contains(u"不存在"_s), qPrintable(error));
    // A half-written archive of another session is not offered.
    QFile partial(demo.dataDir() + u"/backup/.ZT001-none-0000.zip"_s);
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.close();
    // Even asked by its own name, the dot-prefixed partial file gives no path.
    QVERIFY(demo.store().backupFilePath(u".ZT001-none-0000"_s, &error).isEmpty());
}

QTEST_GUILESS_MAIN(TestBackup)
#include "TestBackup.moc"

/*
 * Tests TktIni, a store read and written by section and ident. It is backed either by INI files
 * opened through TktIni::OverFile or by a QSettings format that keeps value types. readingRules
 * covers how stored types become strings and booleans, or an Exception naming the value. Other
 * slots check round trips, immediate writes, hand-written files, failed writes, and the
 * process-wide store that KtIni returns and SetKtIni replaces. initTestCase redirects the XDG
 * folders before any slot runs, because the process store's file is placed under them.
 */
#include "base/Exception.h"
#include "config/TktIni.h"

#include <QDataStream>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace NS = NodeShiftSettings;

namespace {

// A settings format whose values keep their types, as the registry's do (a DWORD stays an integer),
// so that the registry's reading rules can be checked on any platform.
bool ReadTyped(QIODevice& device, QSettings::SettingsMap& map)
{
    QDataStream in(&device);
    in >> map;
    // A stream that could not read a whole map makes QSettings report a format error.
    return in.status() == QDataStream::Ok;
}

bool WriteTyped(QIODevice& device, const QSettings::SettingsMap& map)
{
    QDataStream out(&device);
    out << map;
    return out.status() == QDataStream::Ok;
}

// Registered once during static initialisation, before any slot opens a file in this format.
const QSettings::Format TypedFormat
    = QSettings::registerFormat(QStringLiteral("typed"), ReadTyped, WriteTyped);

} // namespace

class TestKtIni : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readingRules_data();
    void readingRules();
    void textRoundTripsThroughTheIniFile_data();
    void textRoundTripsThroughTheIniFile();
    void writeReachesTheFileAtOnce();
    void handWrittenIniFile();
    void failedWriteSaysWhichValue();
    void processStoreLivesInTheUsersConfigFolder();

private:
    // Each file sits in a temporary folder that is removed with the test object.
    QString FreshFile(const QString& name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
    // Serves as the XDG configuration home, so the process store writes only inside this temporary
    // folder.
    QTemporaryDir FConfigHome;
};

void TestKtIni::initTestCase()
{
    QVERIFY(FDir.isValid() && FConfigHome.isValid());
    // The process's own store must never reach the real user's configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfigHome.path()));
    // The system configuration folders are also kept inside the temporary folder.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(FConfigHome.filePath(QStringLiteral("system"))));
}

void TestKtIni::readingRules_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no such value
    QTest::addColumn<QString>("ident");
    QTest::addColumn<QVariant>("expected"); // QString for ReadString, bool for ReadBool
    QTest::addColumn<QString>("error");

    const QVariant none;
    QTest::newRow("ServerName missing")
        << none << NS::ServerName << QVariant(NS::DefaultServerName) << QString();
    QTest::newRow("BackupDir missing")
        << none << NS::BackupDir << QVariant(NS::DefaultBackupDir) << QString();
    QTest::newRow("DatabaseName missing") << none << NS::DatabaseName << QVariant(QString()) << QString();
    QTest::newRow("ServerName stored") << QVariant(QStringLiteral("srv01")) << NS::ServerName
                                       << QVariant(QStringLiteral("srv01")) << QString();
    // An integer stored where text is expected is refused with an error naming the ident, not
    // converted.
    QTest::newRow("ServerName as DWORD") << QVariant(7u) << NS::ServerName << QVariant()
                                         << QStringLiteral("Invalid data type for 'ServerName'");

    // A missing BackupDB gives the default passed to ReadBool, which is on.
    QTest::newRow("BackupDB missing: on") << none << NS::BackupDB << QVariant(true) << QString();
    // A stored integer is off only when it is zero; 1 and 0xFFFFFFFF are both on.
    QTest::newRow("BackupDB DWORD 0: off") << QVariant(0u) << NS::BackupDB << QVariant(false) << QString();
    QTest::newRow("BackupDB DWORD 1: on") << QVariant(1u) << NS::BackupDB << QVariant(true) << QString();
    QTest::newRow("BackupDB DWORD 0xFFFFFFFF: on")
        << QVariant(0xFFFFFFFFu) << NS::BackupDB << QVariant(true) << QString();
    // Text is off only when it reads whole as the integer 0: a leading blank and a "$" prefix are
    // accepted, a trailing blank is not, and any text that is no integer counts as on.
    QTest::newRow("BackupDB \"0\": off")
        << QVariant(QStringLiteral("0")) << NS::BackupDB << QVariant(false) << QString();
    QTest::newRow("BackupDB \" 0\": off")
        << QVariant(QStringLiteral(" 0")) << NS::BackupDB << QVariant(false) << QString();
    QTest::newRow("BackupDB \"$0\": off")
        << QVariant(QStringLiteral("$0")) << NS::BackupDB << QVariant(false) << QString();
    QTest::newRow("BackupDB \"2\": on")
        << QVariant(QStringLiteral("2")) << NS::BackupDB << QVariant(true) << QString();
    QTest::newRow("BackupDB \"no\": on")
        << QVariant(QStringLiteral("no")) << NS::BackupDB << QVariant(true) << QString();
    QTest::newRow("BackupDB \"0 \": on, no integer")
        << QVariant(QStringLiteral("0 ")) << NS::BackupDB << QVariant(true) << QString();
    // Empty text counts as on.
    QTest::newRow("BackupDB empty text: on")
        << QVariant(QString()) << NS::BackupDB << QVariant(true) << QString();
    // A list of strings is refused with the same message that an integer gets where text is
    // expected.
    QTest::newRow("BackupDB multi-string")
        << QVariant(QStringList { QStringLiteral("0") }) << NS::BackupDB << QVariant()
        << QStringLiteral("Invalid data type for 'BackupDB'");
}

void TestKtIni::readingRules()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, ident);
    QFETCH(QVariant, expected);
    QFETCH(QString, error);

    const QString fileName
        = FreshFile(QString::fromLatin1(QTest::currentDataTag()).toHtmlEscaped() + QStringLiteral(".typed"));
    {
        QSettings writer(fileName, TypedFormat);
        // Every missing row would otherwise find "0" here, so a read that ignores the section
        // would show up.
        writer.setValue(QStringLiteral("Other/") + ident, QStringLiteral("0")); // another section's value
        if (stored.isValid())
            writer.setValue(NS::Section + QLatin1Char('/') + ident, stored);
    }
    // The store takes ownership of its QSettings, which opens the file only after the writer above
    // was destroyed and had written its values out.
    TktIni store(std::make_unique<QSettings>(fileName, TypedFormat));
    try {
        // Only BackupDB is read as a boolean; the expected variant has the type of the reader
        // used.
        if (ident == NS::BackupDB)
            QCOMPARE(QVariant(store.ReadBool(NS::Section, ident, NS::DefaultBackupDB)), expected);
        else
            QCOMPARE(QVariant(store.ReadString(NS::Section, ident, expected.toString())), expected);
        // Reached only when nothing was thrown, so a row expecting an error fails here.
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const Exception& e) {
        // The message must match exactly; a row expecting no error has an empty string here, so an
        // unexpected throw fails too.
        QCOMPARE(e.message(), error);
    }
}

void TestKtIni::textRoundTripsThroughTheIniFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Windows folder") << QStringLiteral("d:\\备份\\");
    QTest::newRow("Chinese account set") << QStringLiteral("账套01（总部）");
    QTest::newRow("comma and quotes") << QStringLiteral("a, \"b\"; c=d");
    QTest::newRow("empty") << QString();
}

void TestKtIni::textRoundTripsThroughTheIniFile()
{
    QFETCH(QString, text);
    const QString fileName = FreshFile(QStringLiteral("roundtrip.ini"));
    // A separate store for the read, so the value comes from the file rather than from the
    // writer's own state.
    TktIni::OverFile(fileName)->WriteString(NS::Section, NS::BackupDir, text);
    // The default "x" differs from every row, so even the empty row shows it reads back the stored
    // empty string.
    QCOMPARE(TktIni::OverFile(fileName)->ReadString(NS::Section, NS::BackupDir, QStringLiteral("x")), text);
}

void TestKtIni::writeReachesTheFileAtOnce()
{
    const QString fileName = FreshFile(QStringLiteral("atonce.ini"));
    auto writer = TktIni::OverFile(fileName);
    writer->WriteString(NS::Section, NS::ServerName, QStringLiteral("srv02"));
    // A plain QSettings reads the file while the writer still exists, so the value must be on disk
    // without waiting for the store to be destroyed.
    QSettings reader(fileName, QSettings::IniFormat);
    QCOMPARE(reader.value(QStringLiteral("NodeShift/ServerName")).toString(), QStringLiteral("srv02"));
}

void TestKtIni::handWrittenIniFile()
{
    const QString fileName = FreshFile(QStringLiteral("hand.ini"));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Plain QSettings would read the unquoted db1,db2 as a list of two; the store must return it
    // as one string, and BackupDB=0 must read as off.
    file.write("[NodeShift]\nServerName=db1,db2\nBackupDB=0\n");
    file.close();
    auto store = TktIni::OverFile(fileName);
    QCOMPARE(store->ReadString(NS::Section, NS::ServerName, QString()), QStringLiteral("db1,db2"));
    QCOMPARE(store->ReadBool(NS::Section, NS::BackupDB, true), false);
}

void TestKtIni::failedWriteSaysWhichValue()
{
    // A folder nobody can create, root included.
    auto store = TktIni::OverFile(QStringLiteral("/proc/nodeshift-none/store.ini"));
    // Reading from the unreachable file gives the default without an error; only the write fails.
    QCOMPARE(store->ReadString(NS::Section, NS::ServerName, NS::DefaultServerName), NS::DefaultServerName);
    try {
        store->WriteString(NS::Section, NS::DatabaseName, QStringLiteral("zt001"));
        QFAIL("the write should fail");
    } catch (const Exception& e) {
        // The failure message names the ident being written.
        QCOMPARE(e.message(), QStringLiteral("Failed to set data for 'DatabaseName'"));
    }
}

void TestKtIni::processStoreLivesInTheUsersConfigFolder()
{
    // The process store lives at a fixed folder and file name under the XDG configuration home set
    // in initTestCase.
    const QString expected = FConfigHome.filePath(QStringLiteral("Tallow/TallowPlatform.ini"));
    TktIni* const process = KtIni();
    QCOMPARE(process->Location(), expected);
    KtIni()->WriteString(NS::Section, NS::ServerName, QStringLiteral("srv03"));
    // Writing through the process store creates its file.
    QVERIFY(QFile::exists(expected));

    auto mine = TktIni::OverFile(FreshFile(QStringLiteral("mine.ini")));
    // SetKtIni receives a raw pointer while mine keeps ownership, so the override is cleared below
    // before mine is destroyed.
    SetKtIni(mine.get());
    QCOMPARE(KtIni(), mine.get());
    // The fresh file has no ServerName, so this read reaching mine rather than the process store
    // holding srv03 shows up as the default.
    QCOMPARE(KtIni()->ReadString(NS::Section, NS::ServerName, NS::DefaultServerName), NS::DefaultServerName);
    SetKtIni(nullptr);
    QCOMPARE(KtIni(), process); // the process's own store again, not a new one
    QCOMPARE(KtIni()->ReadString(NS::Section, NS::ServerName, QString()), QStringLiteral("srv03"));
}

QTEST_GUILESS_MAIN(TestKtIni)
#include "TestKtIni.moc"

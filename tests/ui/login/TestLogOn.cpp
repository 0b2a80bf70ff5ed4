/*
 * Drives the whole LogOn() flow against a real bksvr. Each test scripts the modal dialog through
 * RunLogOn, then checks the boxes shown, the files in the backup folder and the state of the data
 * module. The fixture starts once in initTestCase. Each init gives fresh per-test state with three
 * account sets and empties the backup folder under /dev/shm. cleanup ends that state and checks
 * that no override cursor is left. Choose() is the common script: connect, take the second account
 * set and the test folder, and press select.
 */
#include "base/Helpers.h"
#include "controls/TSupGrids.h"
#include "data/SystemDrive.h"
#include "tests/ui/login/LoginFixture.h"
#include "ui/login/LogOn.h"
#include "ui/login/TfmLogin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

namespace NS = NodeShiftSettings;

namespace {

const QString NoticeCaption = QStringLiteral("重要提示");
// The unchanging opening of the warning notice; the part after it is checked only loosely in
// backupSwitchedOff.
const QString NoticeFixedPart = QStringLiteral("尊敬的客户：\r\n　　感谢您使用我们的产品！\r\n\r\n　　如果使"
                                               "用搬移工具不当会造成您的数据出现损害的情况，所以请您在"
                                               "使用前先阅读以下注意事项：\r\n　　　1、使用前，请确定所有的客"
                                               "户端已经退出Ledgerine；\r\n　　　2、使用前，搬移工具会"
                                               "自动备份数据，如果备份没有成功，则不能继续使用；\r\n　　　3、"
                                               "如果有门店，在使用工具前，请先处理完门店的业务单据；\r\n"
                                               "　　　4、使用后，请注意检查一下被搬移的基本信息是否正常显示；"
                                               "\r\n　　　5、如果有门店，使用后请重新把基本信息传给门店。");

// Runs an action when a box with the given caption comes up, then answers it as the script does.
class HookedMessages : public ScriptedMessages {
public:
    HookedMessages(QString caption, std::function<void()> action)
        : FCaption(std::move(caption))
        , FAction(std::move(action))
    {
    }
    // std::exchange empties FAction before calling it, so the action runs at most once; later
    // boxes with the same caption are only recorded and answered.
    bool present(const MessageRequest& request) override
    {
        if (request.caption == FCaption && FAction)
            std::exchange(FAction, nullptr)();
        return ScriptedMessages::present(request);
    }

private:
    QString FCaption;
    std::function<void()> FAction;
};

// LogOn's dialog is modal: the script runs on it from the event loop that exec() starts. A script
// that leaves the dialog open gets it cancelled, so that a faulty test fails instead of hanging.
bool RunLogOn(const std::function<void(TfmLogin&)>& script, bool* scriptRan)
{
    *scriptRan = false;
    // The zero-delay timer fires only once an event loop runs, which here is the loop of the
    // dialog's exec(). The lambda copies script and the scriptRan pointer.
    QTimer::singleShot(0, qApp, [script, scriptRan] {
        auto* dialog = qobject_cast<TfmLogin*>(QApplication::activeModalWidget());
        // With no modal dialog up, scriptRan stays false and the test's QVERIFY(ran) fails.
        if (!dialog)
            return;
        *scriptRan = true;
        script(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    // The timer is queued before LogOn() runs, so it is pending when the dialog's loop starts.
    return LogOn();
}

QStringList Files(const QString& folder)
{
    // Only file names are listed; Hidden makes dot files count as leftovers too.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestLogOn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelAfterConnect_data();
    void cancelAfterConnect();
    void backupSwitchedOff();
    void backupRuns();
    void failedBackupEndsLogOn();
    void folderOfferedInTheHomeIsMadeByTheBackup_data();
    void folderOfferedInTheHomeIsMadeByTheBackup();

private:
    // Connects, chooses the second account set and the test's backup folder.
    std::function<void(TfmLogin&)> Choose() const;

    LoginFixture F;
    // The backup folder lives under /dev/shm; initTestCase skips every test when it cannot be made
    // or counts as the system drive.
    QTemporaryDir FFolder { QStringLiteral("/dev/shm/nodeshift-logon-XXXXXX") };
};

void TestLogOn::initTestCase()
{
    // Points Qt's per-user and system configuration lookups at scratch folders under the temporary
    // directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir::tempPath() + QStringLiteral("/nodeshift-logon-xdg")));
    qputenv(
        "XDG_CONFIG_DIRS", QFile::encodeName(QDir::tempPath() + QStringLiteral("/nodeshift-logon-xdg-sys")));
    QString error;
    QVERIFY2(F.start({}, &error), qPrintable(error));
    // A skip in initTestCase skips every test of this class.
    if (!FFolder.isValid() || IsOnSystemDrive(FFolder.path()))
        QSKIP("no writable folder outside the system drive");
}

void TestLogOn::init()
{
    F.reset();
    QVERIFY(F.setAccountSets(3));
    // Empties the backup folder so each test counts only the files it made.
    for (const QString& file : Files(FFolder.path()))
        QFile::remove(FFolder.filePath(file));
}

void TestLogOn::cleanup()
{
    F.clear();
    // A busy cursor left over from LogOn would show here.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

std::function<void(TfmLogin&)> TestLogOn::Choose() const
{
    const QString folder = FFolder.path();
    return [folder](TfmLogin& d) {
        d.edServerName->setText(QStringLiteral("127.0.0.1"));
        d.btnConn->click();
        // Row 0 is the header, so row 2 is ZT002; the tests then expect FDBName ZT002.
        d.gProfile->SetRow(2);
        d.edBackupDir->setText(folder);
        d.btnSelect->click();
    };
}

void TestLogOn::cancelAfterConnect_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("放弃") << "button";
    QTest::newRow("Esc key") << "escape";
    QTest::newRow("close box") << "close";
}

void TestLogOn::cancelAfterConnect()
{
    QFETCH(QString, how);
    bool ran = false;
    bool listed = false;
    const bool result = RunLogOn(
        [&](TfmLogin& d) {
            d.btnConn->click();
            // Column 2 of row 1 holds the first account set's database name, which proves the list
            // had loaded before the cancel.
            listed = d.gProfile->Cells(2, 1) == u"ZT001";
            if (how == u"button")
                d.btnCancel->click();
            else if (how == u"escape")
                QTest::keyClick(d.gProfile, Qt::Key_Escape);
            else
                d.close();
        },
        &ran);
    QVERIFY(ran);
    QVERIFY(listed);
    // Cancelling makes LogOn() return false, yet the connection made by 连接 stays open.
    QVERIFY(!result);
    QVERIFY(F.dm().cnNet->Connected());
    QCOMPARE(F.messages().shown.size(), 0);
}

void TestLogOn::backupSwitchedOff()
{
    // BackupDB "0" switches the backup off; the server's backup folder is listed first to show it
    // gains nothing either.
    F.settings().WriteString(NS::Section, NS::BackupDB, QStringLiteral("0"));
    const QStringList serverBackups = Files(F.server().dataDir() + QStringLiteral("/backup"));
    bool ran = false;

    QVERIFY(RunLogOn(Choose(), &ran));

    QVERIFY(ran);
    QCOMPARE(F.messages().shown.size(), 1);
    const MessageRequest& notice = F.messages().shown.first();
    QCOMPARE(notice.caption, NoticeCaption);
    QCOMPARE(notice.icon, MessageIcon::Warning);
    QCOMPARE(notice.buttons, MessageButtons::Ok);
    QVERIFY(notice.text.startsWith(NoticeFixedPart));
    // Only the closing part after the fixed text is checked, by its blank lines, indent and one
    // phrase.
    const QString closing = notice.text.mid(NoticeFixedPart.size());
    QVERIFY2(closing.startsWith(QStringLiteral("\r\n\r\n\u3000\u3000"))
            && closing.contains(QStringLiteral("客户服务部")),
        qPrintable(closing));
    // With the backup off, nothing is written to the chosen folder.
    QCOMPARE(Files(FFolder.path()), QStringList());
    QCOMPARE(Files(F.server().dataDir() + QStringLiteral("/backup")), serverBackups);
    QCOMPARE(F.dm().FDBName, QStringLiteral("ZT002"));
}

void TestLogOn::backupRuns()
{
    bool ran = false;

    QVERIFY(RunLogOn(Choose(), &ran));

    QVERIFY(ran);
    QCOMPARE(F.messages().shown.size(), 1);
    QCOMPARE(F.messages().shown.first().caption, NoticeCaption);
    const QStringList files = Files(FFolder.path());
    QCOMPARE(files.size(), 1);
    // Exactly one archive appears, named after ZT002 followed by digit groups; unzip -tq then
    // tests the archive quietly and must exit with 0.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^ZT002-\\d{8}-\\d{6}\\.ZIP$")).match(files.first()).hasMatch(),
        qPrintable(files.first()));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-tq"), FFolder.filePath(files.first()) });
    QVERIFY(unzip.waitForFinished(60000));
    QCOMPARE(unzip.exitCode(), 0);
}

// The server goes away while the notice is up: the backup reports it and the program must end.
void TestLogOn::failedBackupEndsLogOn()
{
    // The server is killed as the notice comes up, so the backup after it fails.
    HookedMessages messages(NoticeCaption, [this] { F.server().kill(); });
    bool ran = false;

    const bool result = RunLogOn(Choose(), &ran);
    // The guard runs however the test leaves. restart() uses --port 0 and may bind a new port, so
    // CONFIG.CFG is rewritten.
    const auto restart = qScopeGuard([this] {
        QVERIFY(F.server().restart());
        F.setServerPort(F.server().port());
    });

    QVERIFY(ran);
    QVERIFY(!result);
    // The first box is the notice and the second the error about the backup.
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[1].caption, ApplicationTitle());
    QCOMPARE(messages.shown[1].icon, MessageIcon::Error);
    QVERIFY2(messages.shown[1].text.startsWith(QStringLiteral("备份到“ZT002-")),
        qPrintable(messages.shown[1].text));
    // The failed backup leaves no partial archive behind.
    QCOMPARE(Files(FFolder.path()), QStringList());
}

void TestLogOn::folderOfferedInTheHomeIsMadeByTheBackup_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("backup on") << true;
    QTest::newRow("backup off") << false;
}

// With no folder stored, a folder in the home is offered; the dialog takes it although it does
// not exist yet, and only a backup makes it.
void TestLogOn::folderOfferedInTheHomeIsMadeByTheBackup()
{
#ifdef Q_OS_WIN
    QSKIP("Windows offers d:\\");
#endif
    QFETCH(bool, backup);
    // The "backup off" row switches the backup off, so the offered folder must then never appear.
    if (!backup)
        F.settings().WriteString(NS::Section, NS::BackupDB, QStringLiteral("0"));
    const QByteArray home = qgetenv("HOME");
    // HOME is restored on every way out, including a failed check.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    qputenv("HOME", QFile::encodeName(FFolder.path()));
    // With HOME set to the test folder, the offered default becomes its NodeShift-backups
    // subfolder.
    const QString offered = FFolder.filePath(QStringLiteral("NodeShift-backups"));
    // Removed first so that its existence afterwards reflects only this run.
    QDir(offered).removeRecursively();
    QString shown;
    bool madeEarly = true;
    bool ran = false;

    const bool result = RunLogOn(
        [&](TfmLogin& d) {
            shown = d.edBackupDir->text();
            d.btnConn->click();
            d.gProfile->SetRow(3); // not the account set other tests back up within the same second
            d.btnSelect->click();
            // This is checked before the script returns, so before LogOn() continues past the
            // dialog; the dialog itself must not create the folder.
            madeEarly = QFileInfo::exists(offered);
        },
        &ran);

    QVERIFY(ran);
    QCOMPARE(shown, offered);
    QVERIFY(!madeEarly);
    QVERIFY(result);
    QCOMPARE(F.messages().shown.size(), 1); // the notice
    QCOMPARE(F.setting(NS::BackupDir), offered);
    // The folder exists exactly when the backup ran.
    QCOMPARE(QFileInfo(offered).isDir(), backup);
    if (backup)
        QCOMPARE(Files(offered).size(), 1);
    QDir(offered).removeRecursively();
}

QTEST_MAIN(TestLogOn)
#include "TestLogOn.moc"

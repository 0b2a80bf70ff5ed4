// The account-set backup: against a real bksvr, and against a scripted fake for the
// answers bksvr never gives (odd codes, a refused download, a download cut off).
#include "DataTestEnv.h"
#include "FakeAppServer.h"
#include "base/MessagePresenter.h"
#include "common/StatusPopupProgress.h"
#include "common/TfmStatus.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Account set that every connection checks and that the backup file names start with.
const QString AccountSet = QStringLiteral("ZT001");

// Records each box with the status popup's text at that moment (empty: no popup).
class RecordingPresenter : public MessagePresenter {
public:
    // The recorder installs itself as the global presenter for its lifetime, so a test sees only
    // the boxes shown while its recorder exists.
    RecordingPresenter() { SetMessagePresenter(this); }
    ~RecordingPresenter() override { SetMessagePresenter(nullptr); }
    bool present(const MessageRequest& request) override
    {
        shown.append(request);
        // The popup text is taken when the box appears; it is empty when no status popup is
        // current at that moment.
        popupText.append(TfmStatus::Current() ? TfmStatus::Current()->StatusText() : QString());
        return true;
    }
    QList<MessageRequest> shown;
    QStringList popupText;
};

// A pattern matching the text and nothing else.
QString Exactly(const QString& text)
{
    // The text is escaped and then anchored, so it must match literally and in full; for example
    // "a.b" does not match "axb".
    return QRegularExpression::anchoredPattern(QRegularExpression::escape(text));
}

QStringList FilesIn(const QString& folder)
{
    // Hidden files are listed too, so a partial download with a dot-prefixed name would still be
    // counted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestDataBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void backupReachesTheFolder();
    void sameNameOnTheServer();
    void backupDeviceHint();
    void namedInstanceGetsNoFolder();
    void fakeServer_data();
    void fakeServer();

private:
    void expectOneError(const RecordingPresenter& boxes, const QString& pattern, bool popupUp,
        QRegularExpressionMatch* match = nullptr);

    std::unique_ptr<DataTestEnv> env;
    BksvrProcess server;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<QTemporaryDir> local;
    StatusPopupProgress popup;
};

void TestDataBackup::initTestCase()
{
    // The env comes first so that its config files exist before the server starts and before any
    // module connects.
    env = std::make_unique<DataTestEnv>();
    // The popup reports progress for every test, which is what expectOneError inspects through
    // TfmStatus.
    SetProgressReporter(&popup);
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
}

void TestDataBackup::init()
{
    // The previous module is destroyed before the new one is made, so two connections never exist
    // at once.
    dm.reset();
    dm = env->connect(server.port(), AccountSet);
    // Each test gets a fresh local folder, so file counts never see an earlier test's files.
    local = std::make_unique<QTemporaryDir>();
}

// The one box shown: an error whose text matches pattern (a regular expression).
void TestDataBackup::expectOneError(
    const RecordingPresenter& boxes, const QString& pattern, bool popupUp, QRegularExpressionMatch* match)
{
    // Exactly one box may appear; the pattern is matched with DotMatchesEverythingOption so that
    // ".*" also spans the CRLF line breaks.
    QCOMPARE(boxes.shown.size(), 1);
    const QRegularExpressionMatch m
        = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
              .match(boxes.shown[0].text);
    QVERIFY2(m.hasMatch(), qPrintable(boxes.shown[0].text));
    if (match)
        *match = m;
    QCOMPARE(boxes.shown[0].caption, DataTestEnv::ApplicationTitle);
    QCOMPARE(boxes.shown[0].icon, MessageIcon::Error);
    // A failure the server reports is shown over the popup; an exception hides it first.
    QCOMPARE(boxes.popupText[0], popupUp ? QStringLiteral("正在备份数据 ...") : QString());
    // However the backup ends, no status popup may be left open afterwards.
    QVERIFY(!TfmStatus::Current());
}

void TestDataBackup::backupReachesTheFolder()
{
    // Three missing levels, so the backup has to create the whole path.
    const QString folder = local->filePath(QStringLiteral("not/yet/there"));
    RecordingPresenter boxes;
    // The window is widened by one second on each side because the name's stamp has whole-second
    // resolution.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Padding spaces around the folder must be trimmed away before the folder is used.
    QVERIFY(dm->BackupAccountSet(QStringLiteral("  ") + folder + QStringLiteral("  ")));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(!TfmStatus::Current());

    const QStringList files = FilesIn(folder);
    QCOMPARE(files.size(), 1);
    const QRegularExpressionMatch name
        = QRegularExpression(QStringLiteral("^ZT001-(\\d{8}-\\d{6})\\.ZIP$")).match(files[0]);
    QVERIFY2(name.hasMatch(), qPrintable(files[0]));
    const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMdd-hhmmss"));
    // The milliseconds of before are cut off to match the stamp's precision; for example
    // 10:00:04.730 becomes 10:00:04.000, so a stamp of 10:00:04 passes.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);

    QProcess unzip;
    // unzip -t checks the archive's integrity; it needs unzip on PATH and up to 60 seconds.
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-t"), QDir(folder).filePath(files[0]) });
    QVERIFY(unzip.waitForFinished(60000));
    QVERIFY2(unzip.exitCode() == 0, unzip.readAll().constData());
    // The bytes are the server's own archive.
    QFile mine(QDir(folder).filePath(files[0]));
    // The server keeps its copy under its data folder's backup directory with the same file name.
    QFile theirs(QDir(server.dataDir()).filePath(QStringLiteral("backup/") + files[0]));
    QVERIFY(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
    QVERIFY(mine.readAll() == theirs.readAll());
}

void TestDataBackup::sameNameOnTheServer()
{
    // Names the backup could take during the next seconds already exist on the server.
    const QDateTime now = QDateTime::currentDateTime();
    // Thirty-two names, from one second before now to thirty seconds after, so whatever stamp the
    // backup picks collides with an existing file.
    for (int s = -1; s <= 30; ++s) {
        QFile f(QDir(server.dataDir())
                    .filePath(QStringLiteral("backup/ZT001-%1.ZIP")
                                  .arg(now.addSecs(s).toString(QStringLiteral("yyyyMMdd-hhmmss")))));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    RecordingPresenter boxes;
    // This failure is reported by the server, so the box is shown over the popup and no file
    // arrives locally.
    QVERIFY(!dm->BackupAccountSet(local->path()));
    expectOneError(boxes,
        Exactly(QStringLiteral(
            "服务器上存在同名的备份文件！\r\n请更换备份文件名称或者在数据恢复功能中删除该备份文件！")),
        true);
    QVERIFY(FilesIn(local->path()).isEmpty());
}

void TestDataBackup::backupDeviceHint()
{
    // A file where the server's backup folder should be: the server can't write its archive.
    const QString serverBackup = QDir(server.dataDir()).filePath(QStringLiteral("backup"));
    // The directory is replaced by a plain file with the same path.
    QVERIFY(QDir(serverBackup).removeRecursively());
    QFile blocker(serverBackup);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RecordingPresenter boxes;
    const QString folder = local->path();
    const bool ok = dm->BackupAccountSet(folder);
    // The backup directory is restored before any check can end the test early, so later tests
    // find it in place.
    QVERIFY(QFile::remove(serverBackup) && QDir().mkpath(serverBackup));
    QVERIFY(!ok);
    QRegularExpressionMatch m;
    expectOneError(boxes,
        QStringLiteral("^备份到“ZT001-\\d{8}-\\d{6}”失败：请先在“127\\.0\\.0\\.1”创建目录“")
            + QRegularExpression::escape(folder) + QStringLiteral("”\r\n\r\n（服务器返回的原始错误：(.+)）$"),
        false, &m);
    QVERIFY(m.captured(1).contains(QStringLiteral("无法打开备份设备")));
    QVERIFY(FilesIn(folder).isEmpty());
}

void TestDataBackup::namedInstanceGetsNoFolder()
{
    // "host\instance" is never taken for this machine: the folder is not made, so the
    // download has nowhere to go, and the message names the full local file.
    dm->FServerName = QStringLiteral("127.0.0.1\\LEDGER");
    const QString folder = local->filePath(QStringLiteral("missing"));
    RecordingPresenter boxes;
    QVERIFY(!dm->BackupAccountSet(folder));
    QVERIFY(!QFileInfo::exists(folder));
    // The message names the full local file, folder plus generated name.
    expectOneError(boxes,
        QStringLiteral("^备份到“") + QRegularExpression::escape(folder)
            + QStringLiteral("/ZT001-\\d{8}-\\d{6}\\.ZIP”失败：无法创建文件“"),
        false);
}

void TestDataBackup::fakeServer_data()
{
    QTest::addColumn<int>("code");
    // refused: the server answers with a message instead of a file; cut: half the bytes and then a
    // dropped connection; error: half the bytes and then an error frame.
    QTest::addColumn<QString>("download"); // how the download goes: refused, cut, error
    QTest::addColumn<QString>("message"); // a regular expression
    QTest::addColumn<bool>("popupUp");
    // Code 5 is none of the codes that get their own message, so the generic one is shown.
    QTest::newRow("other code") << 5 << QString()
                                << Exactly(QStringLiteral("备份账套时发生未知错误！\r\n请与开发商联系解决！"))
                                << true;
    QTest::newRow("download refused")
        << 0 << QStringLiteral("refused") << Exactly(QStringLiteral("备份文件“X”不存在")) << true;
    QTest::newRow("cut off half way")
        << 0 << QStringLiteral("cut")
        << QStringLiteral("^备份到“.*/ZT001-\\d{8}-\\d{6}\\.ZIP”失败：.*连接已断开.*$") << false;
    QTest::newRow("error half way") << 0 << QStringLiteral("error")
                                    << QStringLiteral(
                                           "^备份到“.*/ZT001-\\d{8}-\\d{6}\\.ZIP”失败：读取备份文件失败$")
                                    << false;
}

void TestDataBackup::fakeServer()
{
    QFETCH(int, code);
    QFETCH(QString, download);
    QFETCH(QString, message);
    QFETCH(bool, popupUp);
    // The script plays the backup's calls: BackupDatabase returns code both as its result and in
    // the fourth argument, GetBackUpFileServer serves the download row's case, and any other call
    // gets true with its arguments echoed back.
    FakeAppServer fake([&](const WireMessage& call) {
        QVariantList args = call.args;
        if (call.operation == u"BackupDatabase") {
            args[3] = code;
            return FakeAppServer::Answer { { FakeAppServer::Result(call, code, args) } };
        }
        if (call.operation == u"GetBackUpFileServer") {
            if (download == u"refused") {
                // A null result with the message placed in the second argument makes the download
                // be refused.
                args[1] = QStringLiteral("备份文件“X”不存在");
                return FakeAppServer::Answer { { FakeAppServer::Result(call, QVariant(), args) } };
            }
            QList<QByteArray> frames
                = { FakeAppServer::Stream(call, 1000), FakeAppServer::Chunk(QByteArray(500, 'P')) };
            if (download == u"error")
                frames.append(FakeAppServer::Error(call, QStringLiteral("读取备份文件失败")));
            // Only the cut case drops the connection after the frames are sent.
            return FakeAppServer::Answer { frames, download == u"cut" };
        }
        return FakeAppServer::Answer { { FakeAppServer::Result(call, true, args) } };
    });
    // The Hello handshake is answered by the fake itself, so the script sees only the backup's
    // calls.
    auto fakeDm = env->connect(fake.port(), AccountSet);
    const QString folder = local->filePath(QStringLiteral("made"));
    RecordingPresenter boxes;
    QVERIFY(!fakeDm->BackupAccountSet(folder));
    expectOneError(boxes, message, popupUp);
    QVERIFY(QFileInfo(folder).isDir()); // local server: the folder was made
    QCOMPARE(FilesIn(folder), QStringList()); // no backup, no partial file under any name
}

QTEST_MAIN(TestDataBackup)
#include "TestDataBackup.moc"

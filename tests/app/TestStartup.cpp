/*
 * Starts the probe build of the program as child processes and checks, from the lines they print
 * on standard output, how copies that share one runtime folder behave. A second copy ends quietly,
 * and only a first copy of the same title then prints restored. A killed copy leaves files behind
 * that do not stop the next start, and a normal end removes the lock file. A bad configuration
 * ends with an error box before any window. Copy wraps one process and the output collected from
 * it, writeConfig and TestStartup::Config produce the GBK configuration files, and init gives
 * every test a new temporary folder and run folder so no state crosses tests.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Caption expected on error boxes that appear before a configured title is in force, as the box
// lines in two tests require.
const QString DefaultTitle = u"Ledgerine基本信息搬移工具"_s;

// One copy of the program (the probe build of the entry), with its own runtime folder.
class Copy {
public:
    // Starts the process at once; with an empty program the path comes from the NS_PROBE
    // environment variable. XDG_RUNTIME_DIR is set to the test's run folder so copies started with
    // the same folder share it, and standard error is forwarded to the test's own so only standard
    // output gets parsed.
    Copy(const QString& runtimeDir, const QStringList& args, const QString& program = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir);
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(program.isEmpty() ? qEnvironmentVariable("NS_PROBE") : program, args);
    }
    // A copy still running when the object leaves scope is killed, so a failing QVERIFY that
    // returns early leaves no process behind.
    ~Copy()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }

    // Waits until the copy printed the line (or ended).
    bool WaitFor(const QString& line, int timeoutMs = 10000)
    {
        // Polls the output in 50 ms slices and returns false on timeout or once the process is no
        // longer running; output still buffered from an ended process is read by Lines() before
        // that check.
        QElapsedTimer timer;
        timer.start();
        // FSeen holds how many occurrences of the line were already used by an earlier successful
        // wait, so each call needs a new one: after one minimized has matched, the next
        // WaitFor(minimized) waits until the count reaches 2.
        while (Lines().count(line) <= FSeen.value(line)) {
            if (timer.elapsed() > timeoutMs || FProcess.state() == QProcess::NotRunning)
                return false;
            FProcess.waitForReadyRead(50);
        }
        // All occurrences seen so far are marked used, so two equal lines that arrived together
        // satisfy only one wait.
        FSeen[line] = Lines().count(line);
        return true;
    }

    // Waits up to timeoutMs for the process to exit; false if it is still running then.
    bool Ended(int timeoutMs = 10000) { return FProcess.waitForFinished(timeoutMs); }
    // A crash or kill is reported as -1 instead of whatever exitCode() holds.
    int ExitCode() const { return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1; }
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    // Appends the standard output that arrived since the last call and splits all of it, so the
    // list always holds every line printed so far; empty lines are dropped.
    QStringList Lines()
    {
        FOutput += QString::fromUtf8(FProcess.readAllStandardOutput());
        return FOutput.split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QProcess FProcess;
    QString FOutput;
    // Per line text, the number of its occurrences already consumed by WaitFor.
    QHash<QString, int> FSeen;
};

// Writes a [System] section with ApplicationTitle, GBK-encoded with CRLF line ends, replacing any
// existing file. Returns path only when opening, writing every byte and flushing all succeed,
// otherwise an empty string.
QString writeConfig(const QString& path, const QString& title)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QStringEncoder gbk("GBK");
    const QByteArray text = gbk.encode(u"[System]\r\nApplicationTitle="_s + title + u"\r\n"_s);
    return file.write(text) == text.size() && file.flush() ? path : QString();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void secondCopyEndsAndActivatesTheFirst();
    void otherTitleActivatesNothing();
    void killedCopyDoesNotBlock();
    void normalEndReleasesTheGuard();
    void badConfigurationEndsBeforeAnyWindow_data();
    void badConfigurationEndsBeforeAnyWindow();
    void secondCopyWithoutTitleShowsTheError();
    void configurationIsFoundBesideTheExecutable();

private:
    // The file is named after its title, so copies given the same title read the same file; a null
    // title gives a file named .cfg with an empty ApplicationTitle.
    QString Config(const QString& title) { return writeConfig(FDir->filePath(title + u".cfg"_s), title); }
    QString RuntimeDir() const { return FDir->filePath(u"run"_s); }

    // Replaced in init before each test.
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestStartup::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes the previous test's
    // folder.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkdir(RuntimeDir()));
    // The run folder is made readable, writable and searchable by its owner only.
    QVERIFY(QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestStartup::secondCopyEndsAndActivatesTheFirst()
{
    // The first copy prints shown with its title, then minimized; the second copy is started only
    // after minimized, so a later restored line comes from the second copy's start.
    Copy first(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(first.WaitFor(u"shown 甲"_s));
    QVERIFY(first.WaitFor(u"minimized"_s));
    Copy second(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(second.Ended());
    QCOMPARE(second.ExitCode(), 0);
    // The second copy prints nothing, not even a shown line.
    QCOMPARE(second.Lines(), QStringList());
    QVERIFY(first.WaitFor(u"restored"_s));
    // and again, once minimized anew
    QVERIFY(first.WaitFor(u"minimized"_s));
    // A third copy, after the first is minimized again, must restore it again, so activation works
    // more than once.
    Copy third(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(third.Ended());
    QVERIFY(first.WaitFor(u"restored"_s));
}

void TestStartup::otherTitleActivatesNothing()
{
    Copy first(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(first.WaitFor(u"minimized"_s));
    Copy other(RuntimeDir(), { u"--config"_s, Config(u"乙"_s) });
    QVERIFY(other.Ended());
    QCOMPARE(other.ExitCode(), 0);
    QCOMPARE(other.Lines(), QStringList());
    // A false result is the expected outcome here: a copy with another title ends too, but the
    // first prints no restored within 700 ms.
    QVERIFY(!first.WaitFor(u"restored"_s, 700));
    Copy same(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(same.Ended());
    QVERIFY(first.WaitFor(u"restored"_s));
    // Only the copy with the same title caused a restore: exactly one restored line in all.
    QCOMPARE(first.Lines().count(u"restored"_s), 1);
}

void TestStartup::killedCopyDoesNotBlock()
{
    {
        Copy killed(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
        QVERIFY(killed.WaitFor(u"minimized"_s));
        killed.Kill();
    }
    // System is included so non-regular entries are listed too; the two names are compared in
    // QDir's default name order.
    const QStringList left
        = QDir(RuntimeDir()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(left, QStringList({ u"PNodeShift"_s, u"PNodeShift.lock"_s }));

    // Despite the leftover entries a new copy starts, and a further copy still activates it.
    Copy next(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(next.WaitFor(u"minimized"_s));
    Copy second(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(second.Ended());
    QCOMPARE(second.ExitCode(), 0);
    QVERIFY(next.WaitFor(u"restored"_s));
}

void TestStartup::normalEndReleasesTheGuard()
{
    // With --quit the copy ends by itself after showing: exit code 0 and only the shown line.
    Copy first(RuntimeDir(), { u"--config"_s, Config(u"甲"_s), u"--quit"_s });
    QVERIFY(first.Ended());
    QCOMPARE(first.ExitCode(), 0);
    QCOMPARE(first.Lines(), QStringList({ u"shown 甲"_s }));
    // After a normal end no lock file exists, and the next copy starts in the same way.
    QVERIFY(!QFile::exists(RuntimeDir() + u"/PNodeShift.lock"_s));
    Copy next(RuntimeDir(), { u"--config"_s, Config(u"甲"_s), u"--quit"_s });
    QVERIFY(next.Ended());
    QCOMPARE(next.Lines(), QStringList({ u"shown 甲"_s }));
}

void TestStartup::badConfigurationEndsBeforeAnyWindow_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    // A null content means no file is written at all; %1 in each message is filled with the file
    // path in the test.
    QTest::newRow("missing file") << QString() << u"配置文件“%1”不存在"_s;
    QTest::newRow("empty value") << u"[System]\r\nApplicationTitle=甲\r\nSelectRootNodeSQL=\r\n"_s
                                 << u"配置文件“%1”[System]中“SelectRootNodeSQL”的值不能为空"_s;
}

void TestStartup::badConfigurationEndsBeforeAnyWindow()
{
    QFETCH(QString, content);
    QFETCH(QString, message);
    const QString path = FDir->filePath(u"Movedata.cfg"_s);
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as UTF-8 with the three-byte byte-order mark in front, unlike writeConfig's GBK
        // files.
        file.write(content.toUtf8().prepend("\xEF\xBB\xBF"));
    }
    Copy copy(RuntimeDir(), { u"--config"_s, path });
    QVERIFY(copy.Ended());
    // These configuration errors still end with exit code 0, and the only output is one box line
    // of icon, caption and text separated by |.
    QCOMPARE(copy.ExitCode(), 0);
    // the configured title is not in force yet: the box carries the default one
    QCOMPARE(copy.Lines(), QStringList({ u"box Error|%1|%2"_s.arg(DefaultTitle, message.arg(path)) }));
    // No lock file exists after such an ending.
    QVERIFY(!QFile::exists(RuntimeDir() + u"/PNodeShift.lock"_s));
}

void TestStartup::secondCopyWithoutTitleShowsTheError()
{
    Copy first(RuntimeDir(), { u"--config"_s, Config(u"甲"_s) });
    QVERIFY(first.WaitFor(u"minimized"_s));
    // A null title writes a configuration whose ApplicationTitle is empty.
    const QString path = Config(QString());
    Copy second(RuntimeDir(), { u"--config"_s, path });
    QVERIFY(second.Ended());
    // Unlike the bad configurations above, an empty title ends with exit code 1.
    QCOMPARE(second.ExitCode(), 1);
    QCOMPARE(second.Lines(),
        QStringList({ u"box Error|%1|配置文件“%2”[System]中“ApplicationTitle”的值不能为空"_s.arg(
            DefaultTitle, path) }));
    // The failing copy does not activate the running one: no restored within 300 ms.
    QVERIFY(!first.WaitFor(u"restored"_s, 300));
}

void TestStartup::configurationIsFoundBesideTheExecutable()
{
    const QString folder = FDir->filePath(u"tool"_s);
    QVERIFY(QDir().mkdir(folder));
    // The probe is copied into a folder of its own, so the Movedata.cfg beside it is a different
    // file from the one in the working directory.
    const QString program = folder + u"/nodeshift_probe"_s;
    QVERIFY(QFile::copy(qEnvironmentVariable("NS_PROBE"), program));
    QVERIFY(!writeConfig(folder + u"/Movedata.cfg"_s, u"旁边"_s).isEmpty());
    QVERIFY(!writeConfig(FDir->filePath(u"Movedata.cfg"_s), u"当前目录"_s).isEmpty());
    const QString current = QDir::currentPath();
    // The child takes the current directory at start(), so it is switched only around the Copy
    // constructor and restored right after.
    QDir::setCurrent(FDir->path());
    Copy copy(RuntimeDir(), { u"--quit"_s }, program);
    QDir::setCurrent(current);
    QVERIFY(copy.Ended());
    // Without --config the title comes from the file beside the executable, not from the one in
    // the working directory.
    QCOMPARE(copy.Lines(), QStringList({ u"shown 旁边"_s }));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "TestStartup.moc"

/*
 * Runs bksvr as a child process for tests, with the executable path taken from the NS_BKSVR
 * environment variable. start copies a demo data folder into a fresh temporary root and calls
 * launch. That demo folder is built once per goods count by "bksvr --init-demo". launch passes
 * --data and --port 0, sends standard error to bksvr.log in the root, and waits for the line that
 * reports the port. restart relaunches on the same root, so the data stays, while run and check
 * carry out one-shot commands and return the exit code.
 */
#include "tests/support/BksvrProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

namespace {

const QString ListeningPrefix = QStringLiteral("listening on 127.0.0.1:");

// Demo folders built in this test process, by goods count; removed when the process ends.
QMap<int, std::shared_ptr<QTemporaryDir>>& demoCache()
{
    // The shared pointers keep each temporary folder alive until static destruction at the end of
    // the test process, which removes it.
    static QMap<int, std::shared_ptr<QTemporaryDir>> cache;
    return cache;
}

// A failed build sets the error and caches nothing, so the next call with the same count tries
// again. A count of zero or less passes no --goods.
QString demoTemplate(int goods, QString* error)
{
    auto& cache = demoCache();
    if (cache.contains(goods))
        return cache[goods]->filePath(QStringLiteral("demo"));
    auto dir = std::make_shared<QTemporaryDir>();
    const QString path = dir->filePath(QStringLiteral("demo"));
    QStringList args = { QStringLiteral("--init-demo"), path };
    if (goods > 0)
        args << QStringLiteral("--goods") << QString::number(goods);
    QString output;
    if (BksvrProcess::run(args, &output) != 0) {
        *error = QStringLiteral("bksvr --init-demo failed: %1").arg(output);
        return {};
    }
    cache.insert(goods, dir);
    return path;
}

// Folders are made before files, and the copy stops at the first file that fails. The target is a
// fresh temporary root, so QFile::copy never meets an existing file.
bool copyTree(const QString& from, const QString& to, QString* error)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    const QDir source(from);
    // Folders too, so an empty backup folder exists in the copy.
    QDirIterator dirs(from, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        QDir().mkpath(to + u'/' + source.relativeFilePath(dirs.next()));
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + source.relativeFilePath(file);
        if (!QFile::copy(file, target)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(file, target);
            return false;
        }
    }
    return true;
}

} // namespace

BksvrProcess::BksvrProcess() = default;

// The destructor body stops the server before the members are destroyed, so the process has ended
// before FRoot removes its folder.
BksvrProcess::~BksvrProcess()
{
    stop();
}

QString BksvrProcess::executable()
{
    return qEnvironmentVariable("NS_BKSVR");
}

QByteArray BksvrProcess::clientConfig() const
{
    return QStringLiteral("[SERVER]\r\nSOCKETPORT=%1\r\n").arg(FPort).toLatin1();
}

QString BksvrProcess::dataDir() const
{
    return FRoot ? FRoot->filePath(QStringLiteral("data")) : QString();
}

bool BksvrProcess::isRunning() const
{
    return FProcess && FProcess->state() == QProcess::Running;
}

qint64 BksvrProcess::pid() const
{
    return FProcess ? FProcess->processId() : 0;
}

// A null error is sent to a local string. Each call replaces FRoot, so every start works on a
// clean copy of the demo, and the previous root is deleted.
bool BksvrProcess::start(const QStringList& extraArgs, QString* error, int goods)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    stop();
    if (executable().isEmpty()) {
        why = QStringLiteral("NS_BKSVR is not set");
        return false;
    }
    const QString demo = demoTemplate(goods, &why);
    if (demo.isEmpty())
        return false;
    FRoot = std::make_unique<QTemporaryDir>();
    if (!FRoot->isValid() || !copyTree(demo, dataDir(), &why))
        return false;
    return launch(extraArgs, &why);
}

// Unlike start, this keeps FRoot, so files written by the earlier run are still there for the new
// one.
bool BksvrProcess::restart(const QStringList& extraArgs, QString* error)
{
    QString ignored;
    stop();
    if (!FRoot) {
        (error ? *error : ignored) = QStringLiteral("restart() before start()");
        return false;
    }
    return launch(extraArgs, error ? error : &ignored);
}

// The options parser refuses an option given twice, so extraArgs must not repeat --data or --port.
bool BksvrProcess::launch(const QStringList& extraArgs, QString* error)
{
    FPort = 0;
    FProcess = std::make_unique<QProcess>();
    // A file, not a pipe: nobody has to read the log for the server to go on writing it.
    FProcess->setStandardErrorFile(FRoot->filePath(QStringLiteral("bksvr.log")), QIODevice::Append);
    FProcess->start(executable(),
        QStringList { QStringLiteral("--data"), dataDir(), QStringLiteral("--port"), QStringLiteral("0") }
            + extraArgs);
    if (!FProcess->waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(executable(), FProcess->errorString());
        return false;
    }
    // One 15-second deadline covers all lines. Lines read before the listening line are kept in
    // out for the error text.
    const QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        // Buffered lines are taken first, because waitForReadyRead waits for new data even when a
        // whole line is already waiting.
        if (FProcess->canReadLine() || FProcess->waitForReadyRead(int(deadline.remainingTime()))) {
            while (FProcess->canReadLine()) {
                const QString line = QString::fromUtf8(FProcess->readLine()).trimmed();
                if (line.startsWith(ListeningPrefix)) {
                    FPort = quint16(line.mid(ListeningPrefix.size()).toUInt());
                    return FPort != 0;
                }
                out += line.toUtf8() + '\n';
            }
        } else if (FProcess->state() != QProcess::Running) {
            break;
        }
    }
    *error = QStringLiteral("bksvr did not start listening: %1%2").arg(QString::fromUtf8(out), log());
    // A server that never reported its port is killed rather than left running.
    kill();
    return false;
}

void BksvrProcess::kill()
{
    if (!isRunning())
        return;
    FProcess->kill();
    FProcess->waitForFinished(10000);
}

// terminate asks the process to end, and kill follows if it has not finished within 5 seconds.
void BksvrProcess::stop()
{
    if (!isRunning())
        return;
    FProcess->terminate();
    if (!FProcess->waitForFinished(5000))
        kill();
}

// Returns -1 when nothing was launched, when the process is still running at the timeout, or when
// it crashed. A process that has already ended gives its exit code without any wait.
int BksvrProcess::waitForExit(int timeoutMs)
{
    if (!FProcess || (isRunning() && !FProcess->waitForFinished(timeoutMs)))
        return -1;
    return FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -1;
}

QString BksvrProcess::log() const
{
    if (!FRoot)
        return {};
    QFile file(FRoot->filePath(QStringLiteral("bksvr.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The two channels are merged, so output holds standard output and standard error together. On a
// timeout the process is killed, output keeps what was read, and the result is -1.
int BksvrProcess::run(const QStringList& args, QString* output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable(), args);
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Runs as its own process on the data folder, so it works after kill as well, as the housekeeping
// test uses it.
int BksvrProcess::check(QString* output) const
{
    return run({ QStringLiteral("--check"), dataDir() }, output);
}

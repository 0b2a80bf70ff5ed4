/*
 * Starts a throwaway PostgreSQL cluster and stops it again. start() runs initdb into the temporary
 * root's data folder, then pg_ctl start with the socket in root and TCP switched off; the
 * destructor stops it only if that start succeeded. Every external program goes through run(),
 * which wraps it in runuser for the postgres user once start() has found that user and given it
 * root. conninfo() names the root folder as host, which libpq treats as a socket directory.
 */
#include "tests/support/PgCluster.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <pwd.h>
#include <unistd.h>

namespace {
// Prefers the program in the packaged install folder when it is executable there; otherwise the
// bare name, which QProcess looks up on PATH.
QString binary(const QString& name)
{
    const QString debian = QStringLiteral("/usr/lib/postgresql/15/bin/") + name;
    return QFileInfo(debian).isExecutable() ? debian : name;
}
}

PgCluster::PgCluster() = default;

PgCluster::~PgCluster()
{
    // Immediate mode skips a clean shutdown, since the data is thrown away with root; any error
    // lands in ignored and is dropped.
    if (started) {
        QString ignored;
        run(binary(QStringLiteral("pg_ctl")),
            { QStringLiteral("-D"), root.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("stop") },
            &ignored);
    }
}

bool PgCluster::run(const QString& program, const QStringList& args, QString* error) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // user is set only by start() and only under root; the command becomes runuser -u postgres --
    // program args.
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"),
            QStringList { QStringLiteral("-u"), user, QStringLiteral("--"), program } + args);
    else
        process.start(program, args);
    // A timeout after 120 s, a crash or any non-zero exit counts as failure; the message joins the
    // program, Qt's error string and the merged stdout and stderr.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("%1: %2 %3")
                     .arg(program, process.errorString(), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool PgCluster::start(QString* error, bool durable)
{
    if (!root.isValid()) {
        *error = root.errorString();
        return false;
    }
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw) {
            *error = QStringLiteral("running as root and there is no user postgres to run PostgreSQL");
            return false;
        }
        user = QStringLiteral("postgres");
        // initdb and the server run as postgres and must create the data folder and the socket
        // inside root, so root is handed to that user first.
        if (::chown(QFile::encodeName(root.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            *error = QStringLiteral("cannot give %1 to postgres").arg(root.path());
            return false;
        }
    }
    const QString data = root.filePath(QStringLiteral("data"));
    // Trust authentication with superuser postgres, UTF8 and the C locale; --no-sync skips
    // flushing the new files to disk.
    if (!run(binary(QStringLiteral("initdb")),
            { QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--locale=C"), QStringLiteral("--no-sync") },
            error))
        return false;
    // -w makes pg_ctl wait until the server accepts connections. When not durable, the -o string
    // reads, for root /tmp/x, "-k /tmp/x -c listen_addresses='' -c max_connections=200 -c
    // fsync=off".
    started = run(binary(QStringLiteral("pg_ctl")),
        { QStringLiteral("-D"), data, QStringLiteral("-l"), root.filePath(QStringLiteral("log")),
            QStringLiteral("-w"), QStringLiteral("-o"),
            QStringLiteral("-k %1 -c listen_addresses='' -c max_connections=200%2")
                .arg(root.path(), durable ? QString() : QStringLiteral(" -c fsync=off")),
            QStringLiteral("start") },
        error);
    return started;
}

QString PgCluster::conninfo(const QString& database) const
{
    return QStringLiteral("host=%1 user=postgres dbname=%2").arg(root.path(), database);
}

/*
 * Serves one session's PostgreSQL account set with two connections: moves and backups go through
 * the writer, queries through the reader role. open fails unless both connections succeed, the
 * columnspellings table can be read and the move functions are installed; the move history then
 * shares the writer connection. Moves run as one server-side function call per record, and backups
 * run pg_dump against the writer's own connection settings.
 */
#include "server/PgAccountSet.h"

#include "server/BackupWriter.h"
#include "server/MoveNodeCall.h"
#include "server/MoveNodeProcedure.h"
#include "server/PgConnection.h"
#include "server/PgMoveHistory.h"
#include "server/PgMoveProcedure.h"
#include "server/ServerLog.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
QString pgDump()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    // Uses pg_dump found on PATH, otherwise a fixed install path.
    return found.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump") : found;
}
}

std::unique_ptr<PgAccountSet> PgAccountSet::open(const QString& dbName, const QString& conninfo,
    const QString& database, const QString& backupDir, QString* error)
{
    std::unique_ptr<PgAccountSet> set(new PgAccountSet);
    set->name = dbName;
    set->database = database;
    set->backupFolder = backupDir;
    QString failure;
    // An empty user keeps whatever user the configured conninfo names.
    set->writer = PgConnection::open(conninfo, database, QString(), &failure);
    auto readerConnection
        = set->writer ? PgConnection::open(conninfo, database, QLatin1String(ReaderRole), &failure) : nullptr;
    if (!readerConnection) {
        ServerLog::write(
            QStringLiteral("cannot open account set %1 (database %2): %3").arg(dbName, database, failure));
        *error = QStringLiteral("无法打开账套“%1”的数据库，详情见后台服务器日志").arg(dbName);
        return nullptr;
    }
    set->reader = std::make_shared<PgQuery::Reader>();
    set->reader->connection = std::move(readerConnection);
    const PgConnection::Result spellings
        = set->writer->query(QStringLiteral("SELECT spelling FROM columnspellings"));
    if (!spellings.ok) {
        ServerLog::write(QStringLiteral("account set %1: %2").arg(dbName, spellings.error));
        *error = QStringLiteral("“%1”不是账套数据库").arg(dbName);
        return nullptr;
    }
    // Maps each spelling lowercased to its stored form, so later lookups can ignore letter case
    // and still get the stored spelling back.
    for (int i = 0; i < spellings.rows(); ++i)
        set->reader->spellings.insert(spellings.text(i, 0).toLower(), spellings.text(i, 0));
    if (!PgMoveProcedure::ensureInstalled(*set->writer, &failure)) {
        ServerLog::write(
            QStringLiteral("account set %1: cannot install its functions: %2").arg(dbName, failure));
        *error = QStringLiteral("无法打开账套“%1”的数据库，详情见后台服务器日志").arg(dbName);
        return nullptr;
    }
    set->moveHistory = std::make_unique<PgMoveHistory>(*set->writer);
    return set;
}

PgAccountSet::~PgAccountSet() = default;

std::unique_ptr<QueryCursor> PgAccountSet::query(
    const QString& sql, QString* error, std::chrono::milliseconds limit, QueryDeadline::ClientGone clientGone)
{
    return PgQuery::start(reader, sql, int(limit.count()), std::move(clientGone), error);
}

bool PgAccountSet::execProcedure(
    const QString& procName, ProcParams& params, const ClientInfo& client, int* result, QString* error)
{
    return MoveNodeCall::run(
        procName, params, result, error, [&](const MoveNodeCall::Move& m, QString* newId, QString* failure) {
            // Runs the move in the database; newId is the record's own id because a move keeps the
            // record's id.
            const int code = move(m.table, m.id, m.oldParId, m.newParId, m.newLevel, client, failure);
            if (code == MoveNodeProcedure::Moved)
                *newId = m.id;
            return code;
        });
}

int PgAccountSet::move(const QString& table, const QString& id, const QString& oldParId,
    const QString& newParId, int newLevel, const ClientInfo& client, QString* error)
{
    PgConnection::Result r = writer->query(PgMoveProcedure::callSql(),
        { table, id, oldParId, newParId, newLevel, client.address, client.computerName,
            moveHistory->currentBatch() });
    // The function returns one row whose first column is the MoveNodeProcedure code as text; any
    // other result counts as Failed.
    if (r.ok && r.rows() == 1)
        return r.text(0, 0).toInt();
    *error = QStringLiteral("搬移基本信息时数据库出错：%1").arg(r.error);
    return MoveNodeProcedure::Failed;
}

MoveHistory& PgAccountSet::history()
{
    return *moveHistory;
}

int PgAccountSet::backup(const QString& backupName, QString* error)
{
    const QString conninfo = writer->conninfo();
    auto dump = [&conninfo](const QString& target, QString* failure) {
        QProcess process;
        // Merged channels make readAll below return pg_dump's error output along with its normal
        // output.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(pgDump(),
            // Uncompressed: the archive deflates it once, faster than pg_dump would.
            { QStringLiteral("--format=custom"), QStringLiteral("--compress=0"),
                QStringLiteral("--file=") + target, QStringLiteral("--dbname"), conninfo });
        // waitForFinished(-1) waits with no time limit, so a long dump holds this session until it
        // ends.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            *failure = QStringLiteral("pg_dump: %1 %2")
                           .arg(process.errorString(), QString::fromLocal8Bit(process.readAll()).trimmed());
            return false;
        }
        return true;
    };
    // BackupWriter gets the dump step and the file name database + ".dump" for the dump inside the
    // archive.
    return BackupWriter::write(dump, backupFolder, backupName, database + QStringLiteral(".dump"), error);
}

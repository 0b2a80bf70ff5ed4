/*
 * Opens one account-set SQLite file through two connections. The writer serves node moves, move
 * batches, undo and backups; the reader is switched to query_only and guarded by queryDeadline for
 * client queries. open builds these in a fixed order and returns nullptr at the first failure, so
 * a returned object always has both connections and all three helpers. Moves made through
 * execProcedure are stamped with currentBatch, the batch that beginBatch opened most recently.
 */
#include "server/AccountSetDb.h"

#include "server/BackupWriter.h"
#include "server/BaseInfoSchema.h"
#include "server/MoveBatches.h"
#include "server/MoveNodeCall.h"
#include "server/MoveNodeProcedure.h"
#include "server/SqliteConnection.h"
#include "server/UndoBatch.h"

#include <QFileInfo>

std::unique_ptr<AccountSetDb> AccountSetDb::open(
    const QString& dbName, const QString& filePath, const QString& backupDir, QString* error)
{
    std::unique_ptr<AccountSetDb> db(new AccountSetDb);
    db->name = dbName;
    db->file = filePath;
    db->backupFolder = backupDir;
    db->writer = SqliteConnection::open(filePath, SqliteConnection::Existing, error);
    if (!db->writer)
        return nullptr;
    // Checked before anything is written: a file that is not ours stays as it was.
    if (!db->writer->hasTable(QStringLiteral("BaseInfoTables"))
        || !db->writer->hasTable(QStringLiteral("MoveJournal"))) {
        *error = QStringLiteral("“%1”不是账套数据库").arg(dbName);
        return nullptr;
    }
    // The file is made durable and the batch tables ensured only after the table check above.
    if (!db->writer->makeDurable(error) || !MoveBatches::ensureSchema(*db->writer, error))
        return nullptr;
    db->reader = SqliteConnection::open(filePath, SqliteConnection::Existing, error);
    // The reader refuses writes at the SQLite level and is registered with the deadline before any
    // query can run on it.
    if (!db->reader || !db->reader->exec(QStringLiteral("PRAGMA query_only=1"), error)
        || !ReadOnlyQuery::guardConnection(db->reader->handle(), &db->queryDeadline, error))
        return nullptr;
    // All three helpers share the writer's handle. UndoBatch also uses the mover and the batch
    // store, so those are built first.
    db->mover = std::make_unique<MoveNodeProcedure>(db->writer->handle());
    db->moveBatches = std::make_unique<MoveBatches>(db->writer->handle());
    db->undoer = std::make_unique<UndoBatch>(db->writer->handle(), *db->mover, *db->moveBatches);
    return db;
}

AccountSetDb::~AccountSetDb() = default;

std::unique_ptr<QueryCursor> AccountSetDb::query(
    const QString& sql, QString* error, std::chrono::milliseconds limit, QueryDeadline::ClientGone clientGone)
{
    // Every query shares the single queryDeadline set up on the reader, which applies limit and
    // clientGone.
    return ReadOnlyQuery::prepare(reader->handle(), &queryDeadline, sql, limit, std::move(clientGone), error);
}

bool AccountSetDb::execProcedure(
    const QString& procName, ProcParams& params, const ClientInfo& client, int* result, QString* error)
{
    return MoveNodeCall::run(
        procName, params, result, error, [&](const MoveNodeCall::Move& m, QString* newId, QString* failure) {
            return moveNode(m.table, m.id, m.oldParId, m.newParId, m.newLevel, newId, client, failure);
        });
}

int AccountSetDb::moveNode(const QString& table, const QString& oldId, const QString& oldParId,
    const QString& newParId, int newLevel, QString* newId, const ClientInfo& client, QString* error)
{
    MoveNodeProcedure::Step step { table, oldId, oldParId, newParId, newLevel };
    // Tagging the step with currentBatch files the move under the batch that beginBatch opened
    // most recently.
    step.batchId = currentBatch;
    return mover->move(step, newId, client, error);
}

int AccountSetDb::backup(const QString& backupName, QString* error)
{
    // Only the database file's name is passed, so /data/zt01.db gives zt01.db.
    return BackupWriter::write(writer->handle(), backupFolder, backupName, QFileInfo(file).fileName(), error);
}

qint64 AccountSetDb::beginBatch(const ClientInfo& client, const QString& table, const QString& category,
    const QString& destination, int plannedCount, QString* error)
{
    BaseInfoSchema::Table found;
    if (!BaseInfoSchema::find(writer->handle(), table, &found))
        return 0;
    const qint64 id = moveBatches->open(client, found.name, category, destination, plannedCount, 0, error);
    // A failed open returns 0 and leaves the previous currentBatch in place.
    if (id != 0)
        currentBatch = id;
    return id;
}

bool AccountSetDb::listBatches(const MoveBatches::Filter& filter, QVariantList* rows, QString* error)
{
    return moveBatches->list(filter, rows, error);
}

bool AccountSetDb::batchRows(qint64 batchId, int offset, int limit, QVariantList* rows, QString* error)
{
    return moveBatches->rows(batchId, offset, limit, rows, error);
}

bool AccountSetDb::undoBatch(
    qint64 batchId, bool apply, const ClientInfo& client, UndoBatch::Report* report, QString* error)
{
    // With apply false the batch goes to preview instead of undo.
    return apply ? undoer->undo(batchId, client, report, error)
                 : undoer->preview(batchId, client, report, error);
}

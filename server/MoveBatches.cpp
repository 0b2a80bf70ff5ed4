/*
 * Maintains the MoveBatches table beside an account set's MoveJournal. It upgrades the schema,
 * inserts a batch, marks one undone, and reads batches and their journal rows back as value lists
 * for the history. Each call prepares its own statement on the shared sqlite3 handle. Failures
 * reach *error through fail(), which returns false so it can end an expression such as exec() ||
 * fail(...).
 */
#include "server/MoveBatches.h"

#include "server/BaseInfoSchema.h"
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"

#include <QDateTime>

namespace {
// The column name is matched case-insensitively and the table name is bound rather than spliced
// in; a statement error also yields false.
bool hasColumn(sqlite3* db, const QString& table, const QString& column)
{
    SqliteStatement q(
        db, QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE"));
    return q.bind(1, table).bind(2, column).step();
}

bool fail(const SqliteStatement& s, QString* error)
{
    *error = s.errorText();
    return false;
}

// Maps a NULL id to 0, the value the history rows use for none.
QVariant idOrZero(const SqliteStatement& q, int column)
{
    return q.isNull(column) ? qint64(0) : q.integer(column);
}
}

bool MoveBatches::ensureSchema(SqliteConnection& db, QString* error)
{
    const QString journal = QStringLiteral("MoveJournal");
    const QString batchColumn = QStringLiteral("BatchId");
    // Fast path that needs no lock when both already exist.
    if (db.hasTable(QStringLiteral("MoveBatches")) && hasColumn(db.handle(), journal, batchColumn))
        return true;
    // Another session may be doing the same: look again once the write lock is ours.
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    QString ddl;
    // Checked again under the write lock so that two sessions cannot both add the column; the
    // CREATE statements use IF NOT EXISTS and may run twice.
    if (!hasColumn(db.handle(), journal, batchColumn))
        ddl += QStringLiteral("ALTER TABLE MoveJournal ADD COLUMN BatchId INTEGER;");
    // The statements run as one transaction ending in COMMIT. On failure, ROLLBACK also undoes the
    // ALTER, and its own error is ignored so *error keeps the first one.
    ddl += tablesDdl() + QStringLiteral("COMMIT");
    if (db.exec(ddl, error))
        return true;
    QString ignored;
    db.exec(QStringLiteral("ROLLBACK"), &ignored);
    return false;
}

QString MoveBatches::tablesDdl()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS MoveBatches (BatchId INTEGER PRIMARY KEY, CreatedAt TEXT NOT NULL,"
        " ClientAddress TEXT, ComputerName TEXT, TableName TEXT NOT NULL, Category TEXT, Destination TEXT,"
        " PlannedCount INTEGER, UndoOf INTEGER, UndoneBy INTEGER);"
        "CREATE INDEX IF NOT EXISTS IX_MoveJournal_BatchId ON MoveJournal (BatchId);");
}

MoveBatches::MoveBatches(sqlite3* database)
    : db(database)
{
}

qint64 MoveBatches::open(const ClientInfo& client, const QString& table, const QString& category,
    const QString& destination, int plannedCount, qint64 undoOf, QString* error)
{
    // nullif stores an undoOf of 0 as NULL, so a batch that undoes nothing has no UndoOf.
    SqliteStatement add(db,
        QStringLiteral(
            "INSERT INTO MoveBatches (CreatedAt, ClientAddress, ComputerName, TableName, Category,"
            " Destination, PlannedCount, UndoOf) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, nullif(?8, 0))"));
    // CreatedAt is local ISO text, which sorts in time order, so list() can compare it to dates as
    // text.
    add.bind(1, QDateTime::currentDateTime().toString(Qt::ISODateWithMs))
        .bind(2, client.address)
        .bind(3, client.computerName)
        .bind(4, table)
        .bind(5, category)
        .bind(6, destination)
        .bind(7, qint64(plannedCount))
        .bind(8, undoOf);
    if (!add.exec()) {
        fail(add, error);
        return 0;
    }
    // last_insert_rowid is per connection, so it yields this insert's id when nothing else was
    // inserted on the handle in between.
    SqliteStatement id(db, QStringLiteral("SELECT last_insert_rowid()"));
    return id.step() ? id.integer(0) : 0;
}

bool MoveBatches::markUndone(qint64 batchId, qint64 undoBatchId, QString* error)
{
    SqliteStatement mark(db, QStringLiteral("UPDATE MoveBatches SET UndoneBy = ?2 WHERE BatchId = ?1"));
    return mark.bind(1, batchId).bind(2, undoBatchId).exec() || fail(mark, error);
}

bool MoveBatches::find(qint64 batchId, Batch* batch, QString* error)
{
    SqliteStatement q(
        db, QStringLiteral("SELECT TableName, Category, UndoneBy FROM MoveBatches WHERE BatchId = ?1"));
    // No row and no error means there is no such batch, so it returns false with *error left
    // empty.
    if (!q.bind(1, batchId).step())
        return q.ok() ? false : fail(q, error);
    *batch = Batch { batchId, q.text(0), q.text(1), idOrZero(q, 2).toLongLong() };
    return true;
}

QString MoveBatches::missingText(qint64 batchId)
{
    return QStringLiteral("没有第 %1 批搬移记录").arg(batchId);
}

bool MoveBatches::list(const Filter& filter, QVariantList* rows, QString* error)
{
    // An empty filter string turns its condition off. from D passes every time on day D or later,
    // because D is a prefix of those times. to D is compared with D plus one day, which makes the
    // end day inclusive.
    SqliteStatement q(db,
        QStringLiteral(
            "SELECT b.BatchId, b.CreatedAt, b.ComputerName, b.ClientAddress, b.TableName, b.Category,"
            " b.Destination, (SELECT count(*) FROM MoveJournal j WHERE j.BatchId = b.BatchId), b.UndoOf,"
            " b.UndoneBy FROM MoveBatches b WHERE (?1 = '' OR b.TableName = ?1 COLLATE NOCASE)"
            " AND (?2 = '' OR b.CreatedAt >= ?2) AND (?3 = '' OR b.CreatedAt < date(?3, '+1 day'))"
            " ORDER BY b.BatchId DESC LIMIT ?4 OFFSET ?5"));
    q.bind(1, filter.table)
        .bind(2, filter.from)
        .bind(3, filter.to)
        .bind(4, qint64(filter.limit))
        .bind(5, qint64(filter.offset));
    while (q.step()) {
        // The eighth value counts the batch's journal rows now present, not its PlannedCount.
        rows->append(QVariant(QVariantList { q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4),
            q.text(5), q.text(6), q.integer(7), idOrZero(q, 8), idOrZero(q, 9) }));
    }
    return q.ok() || fail(q, error);
}

bool MoveBatches::rows(qint64 batchId, int offset, int limit, QVariantList* rows, QString* error)
{
    Batch batch;
    // find leaves *error empty for a missing batch, so the not-found text is filled in here.
    if (!find(batchId, &batch, error)) {
        if (error->isEmpty())
            *error = missingText(batchId);
        return false;
    }
    BaseInfoSchema::Table table;
    const bool known = BaseInfoSchema::find(db, batch.table, &table);
    const QString name = known ? BaseInfoSchema::quoted(table.name) : QString();
    // A column of an unknown table, or one the table lacks, becomes NULL so the query still
    // prepares.
    auto column = [&](const QString& alias, const QString& field) {
        return known && hasColumn(db, table.name, field) ? alias + QLatin1Char('.') + field
                                                         : QStringLiteral("NULL");
    };
    const QString fullName = QStringLiteral("FullName");
    // A category whose table is gone still lists its journal: the joins then find nothing.
    const QString joined = known ? QStringLiteral(" LEFT JOIN %1 r ON r.TypeId = j.RecordId"
                                                  " LEFT JOIN %1 o ON o.TypeId = j.OldParId"
                                                  " LEFT JOIN %1 n ON n.TypeId = j.NewParId")
                                       .arg(name)
                                 : QString();
    // r, o and n are the moved record, its old parent and its new parent.
    SqliteStatement q(db,
        QStringLiteral(
            "SELECT j.Seq, j.RecordId, %1, %2, j.OldParId, %3, j.NewParId, %4, j.OldLevel, j.NewLevel"
            " FROM MoveJournal j%5 WHERE j.BatchId = ?1 ORDER BY j.Seq LIMIT ?2 OFFSET ?3")
            .arg(column(QStringLiteral("r"), QStringLiteral("UserCode")),
                column(QStringLiteral("r"), fullName), column(QStringLiteral("o"), fullName),
                column(QStringLiteral("n"), fullName), joined));
    q.bind(1, batchId).bind(2, qint64(limit)).bind(3, qint64(offset));
    while (q.step()) {
        rows->append(QVariant(QVariantList { q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4),
            q.text(5), q.text(6), q.text(7), q.integer(8), q.integer(9) }));
    }
    return q.ok() || fail(q, error);
}

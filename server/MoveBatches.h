#pragma once

#include "server/ClientInfo.h"

#include <QString>
#include <QVariantList>

class SqliteConnection;
struct sqlite3;

// Batches of moves: the paste that a client opens before its first move and closes after its last,
// every journal row of the session's moves in between naming it. Lists batches and their rows for
// the history; the undo of a batch is a batch of its own that names the one it undid.
class MoveBatches {
public:
    // Page sizes a client may ask for at most.
    static constexpr int MaxBatchPage = 1000;
    static constexpr int MaxRowPage = 2000;

    struct Filter {
        QString table; // empty: every category
        QString from, to; // ISO dates ("2026-12-13"), empty: open-ended; to is inclusive
        int offset = 0;
        int limit = 100;
    };

    // Adds the batch table and the journal's batch column where an older account set lacks them.
    static bool ensureSchema(SqliteConnection& db, QString* error);
    // The batch table and the journal's index on BatchId, for a new account set.
    static QString tablesDdl();

    explicit MoveBatches(sqlite3* db);
    sqlite3* handle() const { return db; }

    // A new batch; 0 with *error on a failure.
    qint64 open(const ClientInfo& client, const QString& table, const QString& category,
        const QString& destination, int plannedCount, qint64 undoOf, QString* error);
    bool markUndone(qint64 batchId, qint64 undoBatchId, QString* error);

    struct Batch {
        qint64 id = 0;
        QString table;
        QString category;
        qint64 undoneBy = 0;
    };
    // false with an empty *error: no such batch.
    bool find(qint64 batchId, Batch* batch, QString* error);
    static QString missingText(qint64 batchId);

    // Newest first: [id, time, workstation, address, table, category, destination, moved count,
    // undo of, undone by] per batch (0 for "none").
    bool list(const Filter& filter, QVariantList* rows, QString* error);
    // In move order: [seq, record id, code, name, old parent id, old parent's name, new parent id,
    // new parent's name, old level, new level]; code and name empty where the table has no
    // UserCode or FullName column.
    bool rows(qint64 batchId, int offset, int limit, QVariantList* rows, QString* error);

private:
    sqlite3* db;
};

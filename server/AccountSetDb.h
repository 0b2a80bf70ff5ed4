#pragma once

#include "server/AccountSet.h"
#include "server/ReadOnlyQuery.h"

#include <QString>
#include <memory>

class MoveNodeProcedure;
class SqliteConnection;

// One session's connection to one SQLite account set. Not shared between threads; a session that
// switches account sets drops this object and opens another through AccountSetStore.
class AccountSetDb : public AccountSet, private MoveHistory {
public:
    // Used by AccountSetStore::openAccountSet; backupDir is where backup() writes.
    static std::unique_ptr<AccountSetDb> open(
        const QString& dbName, const QString& filePath, const QString& backupDir, QString* error);
    ~AccountSetDb() override;
    AccountSetDb(const AccountSetDb&) = delete;
    AccountSetDb& operator=(const AccountSetDb&) = delete;

    QString dbName() const override { return name; }
    QString filePath() const { return file; }

    // Exactly one read-only statement, enforced by SQLite (statement check plus an authorizer on a
    // query-only connection). Refused: nullptr and *error naming SQLite's message. The query is
    // stopped after limit inside SQLite, or as soon as clientGone says so.
    std::unique_ptr<QueryCursor> query(const QString& sql, QString* error,
        std::chrono::milliseconds limit = QueryDeadline::DefaultLimit,
        QueryDeadline::ClientGone clientGone = {}) override;

    bool execProcedure(const QString& procName, ProcParams& params, const ClientInfo& client, int* result,
        QString* error) override;

    // The node move in one durable transaction: 0 moved (*newId = the record's id), a negative
    // MoveNodeProcedure::Code refusal (nothing changed), or MoveNodeProcedure::Failed with *error.
    int moveNode(const QString& table, const QString& oldId, const QString& oldParId, const QString& newParId,
        int newLevel, QString* newId, const ClientInfo& client, QString* error);

    // The batch this session's moves are journalled under (0: none), until another opens or it ends.
    void setCurrentBatch(qint64 batchId) { currentBatch = batchId; }
    qint64 currentBatchId() const { return currentBatch; }
    MoveBatches& batches() { return *moveBatches; }
    UndoBatch& undo() { return *undoer; }

    int backup(const QString& backupName, QString* error) override;

    MoveHistory& history() override { return *this; }

private:
    AccountSetDb() = default;

    qint64 beginBatch(const ClientInfo& client, const QString& table, const QString& category,
        const QString& destination, int plannedCount, QString* error) override;
    void endBatch() override { currentBatch = 0; }
    bool listBatches(const MoveBatches::Filter& filter, QVariantList* rows, QString* error) override;
    bool batchRows(qint64 batchId, int offset, int limit, QVariantList* rows, QString* error) override;
    bool undoBatch(qint64 batchId, bool apply, const ClientInfo& client, UndoBatch::Report* report,
        QString* error) override;

    QString name;
    QString file;
    QString backupFolder;
    std::unique_ptr<SqliteConnection> writer; // moves and backups; WAL, synchronous=FULL
    std::unique_ptr<SqliteConnection> reader; // queries only: query_only plus the authorizer
    QueryDeadline queryDeadline;
    std::unique_ptr<MoveNodeProcedure> mover;
    std::unique_ptr<MoveBatches> moveBatches;
    std::unique_ptr<UndoBatch> undoer;
    qint64 currentBatch = 0;
};

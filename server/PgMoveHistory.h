#pragma once

#include "server/MoveHistory.h"

class PgConnection;

// The move history of one PostgreSQL account set, on the session's writer connection: the batch
// table and journal as on SQLite, the undo in the account set's function p_baseinfo_undobatch.
class PgMoveHistory : public MoveHistory {
public:
    explicit PgMoveHistory(PgConnection& writer);

    // The batch this session's moves are journalled under (0: none).
    qint64 currentBatch() const { return current; }

    qint64 beginBatch(const ClientInfo& client, const QString& table, const QString& category,
        const QString& destination, int plannedCount, QString* error) override;
    void endBatch() override { current = 0; }
    bool listBatches(const MoveBatches::Filter& filter, QVariantList* rows, QString* error) override;
    bool batchRows(qint64 batchId, int offset, int limit, QVariantList* rows, QString* error) override;
    bool undoBatch(qint64 batchId, bool apply, const ClientInfo& client, UndoBatch::Report* report,
        QString* error) override;

private:
    // The table as the account set folds its name, when it is a base-information table that exists.
    QString baseInfoTable(const QString& name, QString* spelled, QString* error);

    PgConnection& db;
    qint64 current = 0;
};

#pragma once

#include "server/ClientInfo.h"
#include "server/MoveBatches.h"
#include "server/UndoBatch.h"

#include <QString>
#include <QVariantList>

// The move history of one account set, whatever holds it: the batches a session's moves are
// journalled under, their listing and their undo. Row layouts and texts are those of MoveBatches
// and UndoBatch.
class MoveHistory {
public:
    virtual ~MoveHistory() = default;

    // Opens a batch that this session's moves name until endBatch() or the next one. 0 and *error on
    // a failure; 0 with an empty *error when table is no base-information table.
    virtual qint64 beginBatch(const ClientInfo& client, const QString& table, const QString& category,
        const QString& destination, int plannedCount, QString* error)
        = 0;
    virtual void endBatch() = 0;
    virtual bool listBatches(const MoveBatches::Filter& filter, QVariantList* rows, QString* error) = 0;
    virtual bool batchRows(qint64 batchId, int offset, int limit, QVariantList* rows, QString* error) = 0;
    // apply false: what an undo would do now, nothing changed. See UndoBatch.
    virtual bool undoBatch(
        qint64 batchId, bool apply, const ClientInfo& client, UndoBatch::Report* report, QString* error)
        = 0;
};

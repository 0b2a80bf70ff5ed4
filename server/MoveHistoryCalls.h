#pragma once

#include "server/ClientInfo.h"
#include "wire/WireMessage.h"

#include <QString>
#include <QVariant>

class AccountSet;

// The operations of the move history, as a session calls them:
//   MoveHistoryVersion ()                                        → 1 (what a client probes for)
//   BeginMoveBatch (table, category, destination, count)         → the new batch's id
//   EndMoveBatch ()                                              → true
//   GetMoveBatches (table or "", from, to, offset, limit)        → batches, newest first
//   GetMoveBatchRows (batch, offset, limit)                      → the batch's rows
//   PreviewUndoMoveBatch (batch) and UndoMoveBatch (batch)        → [undo batch id or 0, rows,
//                                                                  blocked count, blocked rows]
// Row layouts are those of MoveBatches and UndoBatch.
class MoveHistoryCalls {
public:
    struct Outcome {
        bool ok = false;
        QVariant result;
        QString error; // for the operator
    };

    static bool handles(const QString& operation);
    // db: the session's account set, null in "master".
    static Outcome run(const WireMessage& call, AccountSet* db, const ClientInfo& client);
};

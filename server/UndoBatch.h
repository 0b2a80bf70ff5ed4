#pragma once

#include "server/ClientInfo.h"

#include <QString>
#include <QVariantList>

class MoveBatches;
class MoveNodeProcedure;
struct sqlite3;

// Takes a batch of moves back: in one transaction, newest move first, each record moved from
// where the batch put it to where it came from, through every check of a move. One blocked record
// refuses the whole undo. The undo is journalled as a batch of its own, so it can be undone too.
class UndoBatch {
public:
    // Blocked rows listed in a report at most; the count covers them all.
    static constexpr int MaxBlockedListed = 1000;

    struct Report {
        int total = 0; // rows of the batch
        int blocked = 0;
        QVariantList blockedRows; // [seq, record id, why] each, at most MaxBlockedListed
        qint64 undoBatchId = 0; // the undo's own batch, 0 when nothing was done
    };

    UndoBatch(sqlite3* db, MoveNodeProcedure& mover, MoveBatches& batches);

    // What an undo would do now; changes nothing. false with *error: no such batch, already undone,
    // or a database failure.
    bool preview(qint64 batchId, const ClientInfo& client, Report* report, QString* error);
    // The undo when no row is blocked (report->undoBatchId set); otherwise nothing changes.
    bool undo(qint64 batchId, const ClientInfo& client, Report* report, QString* error);

    // Why a move refusal blocks a record's return, for the operator.
    static QString blockedText(int code);
    static QString alreadyUndoneText(qint64 batchId, qint64 undoneBy);
    // The destination an undo batch is listed with.
    static QString destinationText(qint64 undoneBatchId);

private:
    bool run(qint64 batchId, bool apply, const ClientInfo& client, Report* report, QString* error);

    sqlite3* db;
    MoveNodeProcedure& mover;
    MoveBatches& batches;
};

/*
 * Reverses a journalled batch of moves. preview and undo both call run, which hands a lambda to
 * mover.transaction. The lambda reads the batch from batches, replays its MoveJournal rows newest
 * first toward their old parents through mover.moveWithin, and, for an undo, opens a new batch and
 * marks the old one undone. Returning Refused or Failed from the lambda rolls the transaction
 * back; a preview always ends on one of the two, so its trial moves never stay.
 */
#include "server/UndoBatch.h"

#include "server/MoveBatches.h"
#include "server/MoveNodeProcedure.h"
#include "server/SqliteStatement.h"

namespace {
// The transaction's work ended early and deliberately: roll back, no error.
constexpr int Refused = -1000;
}

UndoBatch::UndoBatch(sqlite3* database, MoveNodeProcedure& moveProcedure, MoveBatches& batchTable)
    : db(database)
    , mover(moveProcedure)
    , batches(batchTable)
{
}

bool UndoBatch::preview(qint64 batchId, const ClientInfo& client, Report* report, QString* error)
{
    return run(batchId, false, client, report, error);
}

bool UndoBatch::undo(qint64 batchId, const ClientInfo& client, Report* report, QString* error)
{
    return run(batchId, true, client, report, error);
}

QString UndoBatch::blockedText(int code)
{
    using M = MoveNodeProcedure;
    switch (code) {
    case M::NotBaseInfoTable:
        return QStringLiteral("该类别的数据表已不存在");
    case M::RecordMissing:
        return QStringLiteral("记录已被删除");
    case M::ParentChanged:
    case M::RootNode:
        return QStringLiteral("记录已被再次搬移");
    case M::LevelChanged:
        return QStringLiteral("记录的级数已改变");
    case M::NewParentMissing:
        return QStringLiteral("原上级已不存在");
    case M::Cycle:
        return QStringLiteral("原上级现在位于该记录之下");
    case M::LevelBeyondLimit:
        return QStringLiteral("恢复后将超出该类别的最大级数");
    case M::LevelMismatch:
        return QStringLiteral("原上级的级数已改变");
    default:
        return QStringLiteral("错误号 %1").arg(code);
    }
}

QString UndoBatch::alreadyUndoneText(qint64 batchId, qint64 undoneBy)
{
    return QStringLiteral("第 %1 批搬移已由第 %2 批撤销，不能再次撤销").arg(batchId).arg(undoneBy);
}

QString UndoBatch::destinationText(qint64 undoneBatchId)
{
    return QStringLiteral("撤销第 %1 批").arg(undoneBatchId);
}

bool UndoBatch::run(qint64 batchId, bool apply, const ClientInfo& client, Report* report, QString* error)
{
    *report = Report();
    // Set only for a refusal the caller must see as an error. A Refused caused by blocked rows
    // leaves it empty, so run still returns true along with the report.
    QString refusal;
    auto work = [&](QString* failure) {
        MoveBatches::Batch batch;
        if (!batches.find(batchId, &batch, failure)) {
            // find returning false with no failure text means the batch does not exist, which is
            // not a database error.
            if (!failure->isEmpty())
                return int(MoveNodeProcedure::Failed);
            refusal = MoveBatches::missingText(batchId);
            return Refused;
        }
        // A nonzero undoneBy is the id of the batch that already took this one back.
        if (batch.undoneBy != 0) {
            refusal = alreadyUndoneText(batchId, batch.undoneBy);
            return Refused;
        }
        // Newest first: if a record moved twice in the batch, the later move is taken back first,
        // so each step finds the parent it expects.
        SqliteStatement moves(db,
            QStringLiteral("SELECT Seq, RecordId, OldParId, NewParId, OldLevel, NewLevel FROM MoveJournal"
                           " WHERE BatchId = ?1 ORDER BY Seq DESC"));
        moves.bind(1, batchId);
        QList<MoveNodeProcedure::Step> steps;
        QList<qint64> seqs;
        while (moves.step()) {
            seqs.append(moves.integer(0));
            // NewParId (column 3) comes before OldParId (column 2) because the batch's destination
            // is where the record is now.
            steps.append(MoveNodeProcedure::Step { batch.table, moves.text(1), moves.text(3), moves.text(2),
                int(moves.integer(4)), int(moves.integer(5)) });
        }
        // The loop ends both after the last row and on an error, so the statement's result is
        // checked here.
        if (!moves.ok()) {
            *failure = moves.errorText();
            return int(MoveNodeProcedure::Failed);
        }
        report->total = int(steps.size());
        // Stays 0 in a preview, which opens no batch.
        qint64 undoBatch = 0;
        if (apply) {
            // The undo batch records the same table and category, the row count and the id of the
            // batch it undoes.
            undoBatch = batches.open(client, batch.table, batch.category, destinationText(batchId),
                report->total, batchId, failure);
            if (undoBatch == 0)
                return int(MoveNodeProcedure::Failed);
        }
        for (int i = 0; i < steps.size(); ++i) {
            steps[i].batchId = undoBatch;
            // A blocked row changes nothing; the rows after it are still tried, so the report is whole.
            const int code = mover.moveWithin(steps[i], client, failure);
            if (code == MoveNodeProcedure::Failed)
                return code;
            if (code == MoveNodeProcedure::Moved)
                continue;
            // Example: with 1500 blocked rows, blocked reaches 1500 but only the first 1000 are
            // listed.
            if (++report->blocked <= MaxBlockedListed)
                report->blockedRows.append(
                    QVariant(QVariantList { seqs[i], steps[i].id, blockedText(code) }));
        }
        // Any blocked row, or a preview, rolls back every move made so far; refusal stays empty,
        // so the caller gets the report and not an error.
        if (report->blocked > 0 || !apply)
            return Refused;
        // Once the old batch is marked undone by the new one, a second undo is refused by the
        // check above.
        if (!batches.markUndone(batchId, undoBatch, failure))
            return int(MoveNodeProcedure::Failed);
        report->undoBatchId = undoBatch;
        return int(MoveNodeProcedure::Moved);
    };
    // Failed means run returns false with *error as the transaction left it.
    const int code = mover.transaction(work, apply, error);
    if (code == MoveNodeProcedure::Failed)
        return false;
    // A missing or already undone batch drops the partial report and is returned as an error.
    if (!refusal.isEmpty()) {
        *report = Report();
        *error = refusal;
        return false;
    }
    return true;
}

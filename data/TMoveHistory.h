#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class TAppServer;

// One paste as the server's history lists it.
struct TMoveBatch {
    qint64 Id = 0;
    QString Time; // ISO, the server's local time
    QString Workstation;
    QString Address;
    QString TableName;
    QString Category;
    QString Destination;
    int Moved = 0;
    qint64 UndoOf = 0; // the batch this one undid
    qint64 UndoneBy = 0; // the batch that undid this one
};

// One moved record of a batch; names as the records are called now.
struct TMoveBatchRow {
    qint64 Seq = 0;
    QString Id, Code, Name, OldParId, OldParName, NewParId, NewParName;
    int OldLevel = 0;
    int NewLevel = 0;
};

struct TUndoBlockedRow {
    qint64 Seq = 0;
    QString Id;
    QString Reason;
};

// What an undo would do (preview) or did: UndoBatchId is the undo's own batch, 0 when nothing
// changed. BlockedRows lists the first of Blocked rows that cannot go back, with the reason.
struct TUndoReport {
    qint64 UndoBatchId = 0;
    int Total = 0;
    int Blocked = 0;
    QList<TUndoBlockedRow> BlockedRows;
};

struct TMoveBatchFilter {
    QString TableName; // empty: every category
    QDate From, To; // null: open-ended
};

// The move history of the application server: batches around a paste, their listing and the
// undo of a batch. The product's own server has none of it: Supported() asks once per connection,
// and an unknown-operation answer means no; then BeginBatch and EndBatch do nothing.
// The listing and undo calls throw Exception with the server's (Chinese) message, or one saying
// that the reply is unusable.
class TMoveHistory {
public:
    using AppServerFn = std::function<TAppServer*()>;

    static constexpr int BatchPage = 200;
    static constexpr int RowPage = 500;

    explicit TMoveHistory(AppServerFn appServer);

    bool Supported();
    static QString UnsupportedText();
    // The categories of Movedata.cfg as (menu caption, table name), in menu order.
    static QList<QPair<QString, QString>> Categories();
    static QString CategoryCaption(const QString& tableName);

    // Never throws: a batch that cannot be opened leaves the moves journalled without one.
    qint64 BeginBatch(
        const QString& tableName, const QString& category, const QString& destination, int count);
    void EndBatch();

    QList<TMoveBatch> Batches(const TMoveBatchFilter& filter, int offset, int limit = BatchPage);
    QList<TMoveBatchRow> Rows(qint64 batchId, int offset, int limit = RowPage);
    TUndoReport PreviewUndo(qint64 batchId);
    TUndoReport Undo(qint64 batchId);

private:
    QVariant Call(const QString& operation, QVariantList args);
    TUndoReport Report(const QString& operation, qint64 batchId);

    AppServerFn FAppServer;
    const TAppServer* FProbed = nullptr; // the connection the answer belongs to
    bool FSupported = false;
    bool FBatchOpen = false;
};

/*
 * Wraps the application server's move-history operations, using a connection getter supplied at
 * construction. Supported probes the server once per connection and caches the answer. BeginBatch
 * and EndBatch bracket a paste and swallow their failures. The listing, preview and undo calls
 * turn nested variant lists into structs and throw on malformed replies. Every remote call goes
 * through Call, which forgets the probe after a connection failure.
 */
#include "data/TMoveHistory.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "config/CommaList.h"
#include "config/TSysConfig.h"
#include "data/TAppServer.h"
#include "wire/WireError.h"

#include <QDebug>

namespace {
[[noreturn]] void BadReply(const QString& operation)
{
    throw Exception(QStringLiteral("后台服务器的应答无效：%1 的结果格式不对").arg(operation));
}

// A list of rows of at least width values each.
QList<QVariantList> RowsOf(const QVariant& value, int width, const QString& operation)
{
    if (value.typeId() != QMetaType::QVariantList)
        BadReply(operation);
    QList<QVariantList> rows;
    for (const QVariant& row : value.toList()) {
        // A single row that is not a list, or is shorter than width, rejects the whole reply, so
        // callers can index fields 0 to width-1 without checks.
        if (row.typeId() != QMetaType::QVariantList || row.toList().size() < width)
            BadReply(operation);
        rows.append(row.toList());
    }
    return rows;
}
}

TMoveHistory::TMoveHistory(AppServerFn appServer)
    : FAppServer(std::move(appServer))
{
}

bool TMoveHistory::Supported()
{
    TAppServer* server = FAppServer();
    if (!server)
        return false;
    // The cached answer holds while the getter returns the same server pointer. Any other pointer
    // triggers a fresh probe.
    if (server == FProbed)
        return FSupported;
    FProbed = server;
    // Reset before the call, so a throwing probe leaves this server marked unsupported instead of
    // keeping an earlier connection's answer.
    FSupported = false;
    try {
        QVariantList args;
        // A version of 1 or more means supported. A non-numeric reply converts to 0 and counts as
        // no.
        FSupported = server->Call(QStringLiteral("MoveHistoryVersion"), args).toInt() >= 1;
    } catch (const Exception& e) {
        qInfo().noquote() << "move history not offered by the server:" << e.message();
    }
    return FSupported;
}

QString TMoveHistory::UnsupportedText()
{
    return QStringLiteral("所连接的后台服务器不提供搬移记录，无法查看或撤销搬移");
}

QList<QPair<QString, QString>> TMoveHistory::Categories()
{
    QList<QPair<QString, QString>> categories;
    const QStringList captions = SplitCommaList(SysConfig()->GetBaseInfoMenuItems());
    // Caption i of the menu list is paired with table name i, so the two configuration lists are
    // matched by position.
    for (int i = 0; i < captions.size(); ++i)
        categories.append({ Trim(captions[i]), SysConfig()->GetBaseInfoTableName(i) });
    return categories;
}

QString TMoveHistory::CategoryCaption(const QString& tableName)
{
    for (const auto& [caption, table] : Categories())
        if (SameText(table, tableName))
            return caption;
    // Falls back to the table name itself when no category lists it.
    return tableName;
}

qint64 TMoveHistory::BeginBatch(
    const QString& tableName, const QString& category, const QString& destination, int count)
{
    if (!Supported())
        return 0;
    try {
        const qint64 id = Call(QStringLiteral("BeginMoveBatch"), { tableName, category, destination, count })
                              .toLongLong();
        // Only a positive id marks the batch open, so EndBatch sends EndMoveBatch only after a
        // batch the server accepted.
        FBatchOpen = id > 0;
        return id;
    } catch (const Exception& e) {
        qWarning().noquote() << "move batch not opened, the moves go unbatched:" << e.message();
        return 0;
    }
}

void TMoveHistory::EndBatch()
{
    if (!FBatchOpen)
        return;
    // Cleared before the call, so a failing EndMoveBatch is not sent again by the next EndBatch.
    FBatchOpen = false;
    try {
        Call(QStringLiteral("EndMoveBatch"), {});
    } catch (const Exception& e) {
        qWarning().noquote() << "move batch not closed:" << e.message();
    }
}

QList<TMoveBatch> TMoveHistory::Batches(const TMoveBatchFilter& filter, int offset, int limit)
{
    const QString op = QStringLiteral("GetMoveBatches");
    const QVariant value = Call(op,
        { filter.TableName, filter.From.isNull() ? QString() : filter.From.toString(Qt::ISODate),
            filter.To.isNull() ? QString() : filter.To.toString(Qt::ISODate), offset, limit });
    QList<TMoveBatch> batches;
    for (const QVariantList& r : RowsOf(value, 10, op)) {
        batches.append(TMoveBatch { r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toString(),
            r[4].toString(), r[5].toString(), r[6].toString(), r[7].toInt(), r[8].toLongLong(),
            r[9].toLongLong() });
    }
    return batches;
}

QList<TMoveBatchRow> TMoveHistory::Rows(qint64 batchId, int offset, int limit)
{
    const QString op = QStringLiteral("GetMoveBatchRows");
    QList<TMoveBatchRow> rows;
    for (const QVariantList& r : RowsOf(Call(op, { batchId, offset, limit }), 10, op)) {
        rows.append(TMoveBatchRow { r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toString(),
            r[4].toString(), r[5].toString(), r[6].toString(), r[7].toString(), r[8].toInt(), r[9].toInt() });
    }
    return rows;
}

TUndoReport TMoveHistory::PreviewUndo(qint64 batchId)
{
    return Report(QStringLiteral("PreviewUndoMoveBatch"), batchId);
}

TUndoReport TMoveHistory::Undo(qint64 batchId)
{
    return Report(QStringLiteral("UndoMoveBatch"), batchId);
}

TUndoReport TMoveHistory::Report(const QString& operation, qint64 batchId)
{
    // The reply is [undo batch id, total, blocked, blocked rows], and each blocked row is [seq,
    // id, reason].
    const QVariantList value = Call(operation, { batchId }).toList();
    if (value.size() < 4)
        BadReply(operation);
    TUndoReport report { value[0].toLongLong(), value[1].toInt(), value[2].toInt(), {} };
    for (const QVariantList& r : RowsOf(value[3], 3, operation))
        report.BlockedRows.append(TUndoBlockedRow { r[0].toLongLong(), r[1].toString(), r[2].toString() });
    return report;
}

QVariant TMoveHistory::Call(const QString& operation, QVariantList args)
{
    TAppServer* server = FAppServer();
    if (!server)
        throw Exception(QStringLiteral("未连接到后台服务器"));
    try {
        return server->Call(operation, args);
    } catch (const WireError& e) {
        // Only connection failures reset the probe. Every wire error is rethrown unchanged.
        if (e.cause() == WireError::Cause::Connection)
            FProbed = nullptr; // a new connection is asked again
        throw;
    }
}

/*
 * Serves the move-history operations of the wire protocol. handles() tells which operation names
 * belong here. run() reads the call's arguments strictly through Args, passes them to the open
 * account set's MoveHistory, and wraps either the answer or the refusal text in an Outcome. Only
 * the version query works before an account set is opened.
 */
#include "server/MoveHistoryCalls.h"

#include "server/AccountSet.h"

#include <QDate>
#include <climits>

namespace {
using Outcome = MoveHistoryCalls::Outcome;

const QStringList Operations { QStringLiteral("MoveHistoryVersion"), QStringLiteral("BeginMoveBatch"),
    QStringLiteral("EndMoveBatch"), QStringLiteral("GetMoveBatches"), QStringLiteral("GetMoveBatchRows"),
    QStringLiteral("PreviewUndoMoveBatch"), QStringLiteral("UndoMoveBatch") };

Outcome done(const QVariant& value)
{
    return Outcome { true, value, QString() };
}

Outcome refused(const QString& why)
{
    return Outcome { false, QVariant(), why };
}

// The arguments of one call, read strictly: a wrong type is a refusal, never a guess.
class Args {
public:
    // Holds a reference to the call, so it must not outlive it; the text of the last failure is
    // left in error.
    explicit Args(const WireMessage& call)
        : call(call)
    {
    }

    bool text(int i, QString* value)
    {
        // An index past the end yields an invalid QVariant, so a missing argument is refused the
        // same way as a wrong type.
        const QVariant v = call.args.value(i);
        if (v.typeId() != QMetaType::QString)
            return fail(i, QStringLiteral("文本"));
        *value = v.toString();
        return true;
    }

    bool date(int i, QString* value)
    {
        if (!text(i, value))
            return false;
        // An empty string is accepted as no date; any other text must parse as an ISO date.
        return value->isEmpty() || QDate::fromString(*value, Qt::ISODate).isValid()
            || fail(i, QStringLiteral("日期（yyyy-MM-dd）"));
    }

    bool integer(int i, qint64 low, qint64 high, qint64* value)
    {
        const QVariant v = call.args.value(i);
        // Only Int and LongLong count, so a floating-point 2.0 is refused; both bounds are
        // inclusive.
        const bool isInteger = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
        if (!isInteger || v.toLongLong() < low || v.toLongLong() > high)
            return fail(i, QStringLiteral("%1 到 %2 之间的整数").arg(low).arg(high));
        *value = v.toLongLong();
        return true;
    }

    QString error;

private:
    bool fail(int i, const QString& what)
    {
        // Arguments are numbered from 1 in the message.
        error = QStringLiteral("%1 的第 %2 个参数应为%3").arg(call.operation).arg(i + 1).arg(what);
        return false;
    }

    const WireMessage& call;
};

QVariant reportValue(const UndoBatch::Report& report)
{
    // Laid out as [undo batch id, total, blocked, blocked rows].
    return QVariantList { report.undoBatchId, report.total, report.blocked, report.blockedRows };
}
}

bool MoveHistoryCalls::handles(const QString& operation)
{
    return Operations.contains(operation);
}

MoveHistoryCalls::Outcome MoveHistoryCalls::run(
    const WireMessage& call, AccountSet* db, const ClientInfo& client)
{
    const QString& op = call.operation;
    if (op == u"MoveHistoryVersion")
        return done(1);
    if (!db)
        return refused(QStringLiteral("尚未打开账套，请先选择账套"));
    Args args(call);
    MoveHistory& history = db->history();
    QString error;
    if (op == u"BeginMoveBatch") {
        QString table, category, destination;
        qint64 count = 0;
        // The upper bound keeps the count within int for the cast below.
        if (!args.text(0, &table) || !args.text(1, &category) || !args.text(2, &destination)
            || !args.integer(3, 0, 1000000000, &count))
            return refused(args.error);
        const qint64 id = history.beginBatch(client, table, category, destination, int(count), &error);
        // An id of 0 with an empty error means the table is not a base-information table.
        if (id == 0)
            return refused(error.isEmpty() ? QStringLiteral("“%1”不是基本信息表").arg(table)
                                           : QStringLiteral("无法登记搬移批次：%1").arg(error));
        return done(id);
    }
    if (op == u"EndMoveBatch") {
        history.endBatch();
        return done(true);
    }
    if (op == u"GetMoveBatches") {
        MoveBatches::Filter filter;
        qint64 offset = 0, limit = 0;
        if (!args.text(0, &filter.table) || !args.date(1, &filter.from) || !args.date(2, &filter.to)
            || !args.integer(3, 0, INT_MAX, &offset)
            || !args.integer(4, 1, MoveBatches::MaxBatchPage, &limit))
            return refused(args.error);
        filter.offset = int(offset);
        filter.limit = int(limit);
        QVariantList rows;
        if (!history.listBatches(filter, &rows, &error))
            return refused(QStringLiteral("无法读取搬移记录：%1").arg(error));
        return done(rows);
    }
    // The remaining three operations all take the batch id as their first argument, so it is read
    // once here.
    qint64 batch = 0;
    if (!args.integer(0, 1, LLONG_MAX, &batch))
        return refused(args.error);
    if (op == u"GetMoveBatchRows") {
        qint64 offset = 0, limit = 0;
        if (!args.integer(1, 0, INT_MAX, &offset) || !args.integer(2, 1, MoveBatches::MaxRowPage, &limit))
            return refused(args.error);
        QVariantList rows;
        if (!history.batchRows(batch, int(offset), int(limit), &rows, &error))
            return refused(error);
        return done(rows);
    }
    UndoBatch::Report report;
    // apply is true only for UndoMoveBatch; PreviewUndoMoveBatch reports what an undo would do and
    // changes nothing.
    return history.undoBatch(batch, op == u"UndoMoveBatch", client, &report, &error)
        ? done(reportValue(report))
        : refused(error);
}

/*
 * Keeps the move batches and their journal for one PostgreSQL account set, through SQL on a single
 * writer connection. beginBatch checks the table against baseinfotables, inserts a movebatches row
 * and keeps its id as the current batch until endBatch clears it. listBatches and batchRows page
 * through batches and journal rows. undoBatch runs p_baseinfo_undobatch inside its own transaction
 * and turns the JSON it returns into a report. Rows come back as QVariantLists in a fixed column
 * order, with ids and counts as qint64 and the rest as text.
 */
#include "server/PgMoveHistory.h"

#include "server/PgConnection.h"
#include "server/PgMoveProcedure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
bool fail(const PgConnection::Result& r, QString* error)
{
    *error = r.error;
    return false;
}

// Text that is not a number gives 0.
qint64 integer(const PgConnection::Result& r, int row, int column)
{
    return r.text(row, column).toLongLong();
}
}

PgMoveHistory::PgMoveHistory(PgConnection& writer)
    : db(writer)
{
}

QString PgMoveHistory::baseInfoTable(const QString& name, QString* spelled, QString* error)
{
    // The to_regclass test leaves out names listed in baseinfotables whose table does not exist.
    // The match ignores case: "Goods" finds a row listed as "goods".
    const PgConnection::Result r = db.query(
        QStringLiteral(
            "SELECT lower(tablename), tablename FROM baseinfotables WHERE lower(tablename) = lower($1)"
            " AND to_regclass(quote_ident(lower(tablename))) IS NOT NULL"),
        { name });
    // A table that is not listed or no longer exists gives an empty name, with *error set to
    // r.error; that text is empty when the query itself ran.
    if (!r.ok || r.rows() == 0) {
        *error = r.error;
        return {};
    }
    // The listed spelling is what the batch row records; the lower-case form is what the table is
    // addressed by.
    if (spelled)
        *spelled = r.text(0, 1);
    return r.text(0, 0);
}

qint64 PgMoveHistory::beginBatch(const ClientInfo& client, const QString& table, const QString& category,
    const QString& destination, int plannedCount, QString* error)
{
    QString spelled;
    if (baseInfoTable(table, &spelled, error).isEmpty())
        return 0;
    // createdat is ISO text with milliseconds, so the text comparisons in listBatches order
    // batches by time.
    const PgConnection::Result r = db.query(
        QStringLiteral("INSERT INTO movebatches (createdat, clientaddress, computername, tablename, category,"
                       " destination, plannedcount) VALUES (to_char(clock_timestamp(),"
                       " 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), $1, $2, $3, $4, $5, $6::bigint) RETURNING batchid"),
        { client.address, client.computerName, spelled, category, destination, plannedCount });
    if (!r.ok || r.rows() != 1) {
        *error = r.error;
        return 0;
    }
    // Moves made by this session are journalled under this id until endBatch sets it back to 0.
    current = integer(r, 0, 0);
    return current;
}

bool PgMoveHistory::listBatches(const MoveBatches::Filter& filter, QVariantList* rows, QString* error)
{
    // Each empty filter text switches its condition off. The to day is inclusive: the day after it
    // is formatted as YYYY-MM-DD, and createdat must sort below that. The subquery counts the
    // batch's journal rows, and coalesce turns absent undo links into 0.
    const PgConnection::Result r = db.query(
        QStringLiteral(
            "SELECT b.batchid, b.createdat, b.computername, b.clientaddress, b.tablename, b.category,"
            " b.destination, (SELECT count(*) FROM movejournal j WHERE j.batchid = b.batchid),"
            " coalesce(b.undoof, 0), coalesce(b.undoneby, 0) FROM movebatches b"
            " WHERE ($1 = '' OR lower(b.tablename) = lower($1)) AND ($2 = '' OR b.createdat >= $2)"
            " AND ($3 = '' OR b.createdat < to_char(nullif($3, '')::date + 1, 'YYYY-MM-DD'))"
            " ORDER BY b.batchid DESC LIMIT $4::bigint OFFSET $5::bigint"),
        { filter.table, filter.from, filter.to, filter.limit, filter.offset });
    if (!r.ok)
        return fail(r, error);
    // Columns: id, created, computer, address, table, category, destination, journal count,
    // undo-of, undone-by.
    for (int i = 0; i < r.rows(); ++i)
        rows->append(
            QVariant(QVariantList { integer(r, i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4),
                r.text(i, 5), r.text(i, 6), integer(r, i, 7), integer(r, i, 8), integer(r, i, 9) }));
    return true;
}

bool PgMoveHistory::batchRows(qint64 batchId, int offset, int limit, QVariantList* rows, QString* error)
{
    const PgConnection::Result batch = db.query(
        QStringLiteral("SELECT tablename FROM movebatches WHERE batchid = $1::bigint"), { batchId });
    if (!batch.ok)
        return fail(batch, error);
    if (batch.rows() == 0) {
        *error = MoveBatches::missingText(batchId);
        return false;
    }
    // A table that has since been dropped gives an empty name and no error, so the journal is
    // still listed without names.
    const QString table = baseInfoTable(batch.text(0, 0), nullptr, error);
    if (!error->isEmpty())
        return false;
    QStringList columns;
    if (!table.isEmpty()) {
        // Only the name columns that the table really has are selected. A table lacking fullname
        // yields NULL there instead of failing the query.
        const PgConnection::Result r = db.query(
            QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'public'"
                           " AND table_name = $1 AND column_name IN ('usercode', 'fullname')"),
            { table });
        if (!r.ok)
            return fail(r, error);
        for (int i = 0; i < r.rows(); ++i)
            columns.append(r.text(i, 0));
    }
    // Builds "r.usercode"-style expressions, or NULL for a column the table lacks.
    auto column = [&columns](const char* alias, const QString& field) {
        return columns.contains(field) ? QStringLiteral("%1.%2").arg(QLatin1String(alias), field)
                                       : QStringLiteral("NULL");
    };
    const QString fullName = QStringLiteral("fullname");
    // A category whose table is gone still lists its journal: the joins then find nothing.
    const QString joined = table.isEmpty() ? QString()
                                           : QStringLiteral(" LEFT JOIN %1 r ON r.typeid = j.recordid"
                                                            " LEFT JOIN %1 o ON o.typeid = j.oldparid"
                                                            " LEFT JOIN %1 n ON n.typeid = j.newparid")
                                                 .arg(db.identifier(table));
    // %1 and %2 are the moved record's user code and full name, %3 and %4 the old and new parents'
    // full names. The table name is quoted by identifier() because it cannot be a parameter.
    const PgConnection::Result r = db.query(
        QStringLiteral(
            "SELECT j.seq, j.recordid, %1, %2, j.oldparid, %3, j.newparid, %4, j.oldlevel, j.newlevel"
            " FROM movejournal j%5 WHERE j.batchid = $1::bigint ORDER BY j.seq"
            " LIMIT $2::bigint OFFSET $3::bigint")
            .arg(column("r", QStringLiteral("usercode")), column("r", fullName), column("o", fullName),
                column("n", fullName), joined),
        { batchId, limit, offset });
    if (!r.ok)
        return fail(r, error);
    // Columns: seq, record, user code, full name, old parent, its name, new parent, its name, old
    // level, new level.
    for (int i = 0; i < r.rows(); ++i)
        rows->append(QVariant(QVariantList { integer(r, i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3),
            r.text(i, 4), r.text(i, 5), r.text(i, 6), r.text(i, 7), integer(r, i, 8), integer(r, i, 9) }));
    return true;
}

bool PgMoveHistory::undoBatch(
    qint64 batchId, bool apply, const ClientInfo& client, UndoBatch::Report* report, QString* error)
{
    *report = UndoBatch::Report();
    QString failure;
    // The function writes in both modes, so it runs inside this transaction. A preview can then be
    // rolled back.
    if (!db.exec(QStringLiteral("BEGIN"), &failure)) {
        *error = QStringLiteral("无法开始事务：%1").arg(failure);
        return false;
    }
    const PgConnection::Result r = db.query(PgMoveProcedure::undoSql(),
        { batchId, apply, UndoBatch::destinationText(batchId), client.address, client.computerName,
            UndoBatch::MaxBlockedListed });
    // answer is empty when the call failed or did not return exactly one row. undoBatch reads as 0
    // from answers that lack the key, such as the missing and undoneBy answers.
    const QJsonObject answer
        = r.ok && r.rows() == 1 ? QJsonDocument::fromJson(r.text(0, 0).toUtf8()).object() : QJsonObject();
    const qint64 undoBatch = answer.value(QLatin1String("undoBatch")).toInteger();
    if (!r.ok)
        failure = r.error;
    // A preview, or an undo that something blocks, leaves no trace.
    if (!(apply && undoBatch != 0 && db.exec(QStringLiteral("COMMIT"), &failure))) {
        // A failed COMMIT also lands here, with its text already in failure. ROLLBACK's own error
        // is dropped, so it cannot hide that cause.
        QString ignored;
        db.exec(QStringLiteral("ROLLBACK"), &ignored);
    }
    // Database trouble is reported before the function's answers are inspected.
    if (!failure.isEmpty() || answer.isEmpty()) {
        *error = QStringLiteral("搬移基本信息时数据库出错：%1").arg(failure);
        return false;
    }
    if (answer.contains(QLatin1String("missing"))) {
        *error = MoveBatches::missingText(batchId);
        return false;
    }
    if (answer.contains(QLatin1String("undoneBy"))) {
        *error = UndoBatch::alreadyUndoneText(batchId, answer.value(QLatin1String("undoneBy")).toInteger());
        return false;
    }
    // Stays 0 for a preview or a blocked undo, since the function then reports 0.
    report->undoBatchId = undoBatch;
    report->total = answer.value(QLatin1String("total")).toInt();
    report->blocked = answer.value(QLatin1String("blocked")).toInt();
    // Each entry is [seq, record id, code], with the code turned into text by blockedText. blocked
    // counts every blocked row, but at most MaxBlockedListed of them are listed.
    for (const QJsonValue& row : answer.value(QLatin1String("rows")).toArray()) {
        const QJsonArray blocked = row.toArray();
        report->blockedRows.append(QVariant(QVariantList { blocked.at(0).toInteger(),
            blocked.at(1).toString(), UndoBatch::blockedText(blocked.at(2).toInt()) }));
    }
    return true;
}

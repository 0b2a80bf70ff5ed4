/*
 * Runs one read-only statement on a reader's connection and hands back its rows one at a time.
 * start opens a READ ONLY transaction with a local statement_timeout and sends the statement in
 * single-row mode. It then waits for the first result to learn the column names and types. next
 * converts each further row by its type OID. Only one PgQuery is active per reader: starting
 * another finishes the previous one, and finish cancels rows nobody will read and rolls back.
 * While it waits, the socket is polled in 100 ms slices, so a departed client cancels the
 * statement.
 */
#include "server/PgQuery.h"

#include "server/PgConnection.h"
#include "server/PgErrorText.h"
#include "server/ServerLog.h"

#include <QRegularExpression>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>

namespace {
// Type OIDs of PostgreSQL's built-in types.
enum : unsigned {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700
};

// Always reads row 0, because in single-row mode each result holds one row. Integer types become
// qint64, bool becomes 1 or 0, float and numeric become double, bytea becomes bytes, and all other
// types become text.
QVariant value(pg_result* r, int column, unsigned type)
{
    if (PQgetisnull(r, 0, column))
        return {};
    const char* text = PQgetvalue(r, 0, column);
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QByteArray(text).toLongLong();
    case BoolOid:
        return qint64(text[0] == 't' ? 1 : 0);
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QByteArray(text).toDouble();
    case ByteaOid: {
        size_t length = 0;
        // Decodes bytea's text form; the bytes are copied into the QByteArray before libpq's
        // buffer is freed.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QString::fromUtf8(text);
    }
}

// PostgreSQL folds unquoted names to lower case; the client reads columns as its SQL spells them,
// or failing that as the account set spells them.
QString spelled(const QString& name, const QString& sql, const QHash<QString, QString>& spellings)
{
    // A name with capitals can only have come from a quoted alias, so it is already spelled as
    // written. For "SELECT UserCode FROM goods" the server says usercode, and the SQL's token
    // UserCode is returned.
    if (name != name.toLower())
        return name;
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (auto it = word.globalMatch(sql); it.hasNext();) {
        const QString token = it.next().captured();
        if (token.compare(name, Qt::CaseInsensitive) == 0)
            return token;
    }
    return spellings.value(name, name);
}

QString refused(const QString& detail)
{
    return QStringLiteral("查询语句被拒绝：%1").arg(detail);
}

// Asks the server to stop the statement running on conn; its result then reports the cancel.
void cancel(pg_conn* conn)
{
    // PQgetCancel gives null when no request can be made; the reason buffer receives any error
    // text, which is ignored.
    if (PGcancel* request = PQgetCancel(conn)) {
        char reason[256];
        PQcancel(request, reason, sizeof reason);
        PQfreeCancel(request);
    }
}

// How often a running statement looks whether its client is still there.
constexpr int LookMs = 100;
}

PgQuery::PgQuery(std::shared_ptr<Reader> r)
    : reader(std::move(r))
{
}

std::unique_ptr<PgQuery> PgQuery::start(std::shared_ptr<Reader> reader, const QString& sql, int timeoutMs,
    QueryDeadline::ClientGone clientGone, QString* error)
{
    // The connection carries one statement at a time, so the previous query is stopped and rolled
    // back first.
    if (reader->active)
        reader->active->finish();
    PgConnection& c = *reader->connection;
    // SET LOCAL confines the timeout to this transaction, which finish's ROLLBACK ends.
    if (!c.exec(QStringLiteral("BEGIN READ ONLY; SET LOCAL statement_timeout = %1").arg(timeoutMs), error))
        return nullptr;
    std::unique_ptr<PgQuery> q(new PgQuery(reader));
    q->clientGone = std::move(clientGone);
    // Set before sending, so that on the error returns below, q's destructor runs finish and rolls
    // the transaction back.
    reader->active = q.get();
    // The extended protocol takes exactly one statement.
    if (!PQsendQueryParams(c.handle(), sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
        || !PQsetSingleRowMode(c.handle())) {
        *error = refused(PgErrorText::of(nullptr, c.handle()));
        return nullptr;
    }
    // The first result serves as both the column description and the first row. It stays in
    // pending for next to hand out.
    q->pending = q->awaitResult();
    const ExecStatusType status = PQresultStatus(q->pending.get());
    // PGRES_COMMAND_OK means the statement was not a query. A cancel from the timeout or from a
    // departed client gets its own text.
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
        const QString stopped = q->stopText(q->pending.get());
        *error = status == PGRES_COMMAND_OK ? refused(QStringLiteral("只能执行查询语句"))
            : stopped.isEmpty()             ? refused(PgErrorText::of(q->pending.get(), c.handle()))
                                            : stopped;
        return nullptr;
    }
    for (int i = 0; i < PQnfields(q->pending.get()); ++i) {
        q->names.append(spelled(QString::fromUtf8(PQfname(q->pending.get(), i)), sql, reader->spellings));
        q->types.append(PQftype(q->pending.get(), i));
    }
    return q;
}

PgQuery::~PgQuery()
{
    finish();
}

void PgQuery::finish()
{
    // Makes finish idempotent, and harmless for a query that a newer one has already replaced.
    if (reader->active != this)
        return;
    reader->active = nullptr;
    done = true;
    pending.reset();
    pg_conn* conn = reader->connection->handle();
    // Stops the server sending the rows nobody will read.
    if (PQisBusy(conn) || PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        cancel(conn);
    // Every result must be drained before the connection can run ROLLBACK.
    while (pg_result* r = PQgetResult(conn))
        PQclear(r);
    QString ignored;
    reader->connection->exec(QStringLiteral("ROLLBACK"), &ignored);
}

bool PgQuery::next(QVariantList& row, QString* error)
{
    if (done)
        return false;
    if (!pending)
        pending = awaitResult();
    // Moved out, so the following call waits for a fresh result.
    const std::shared_ptr<pg_result> r = std::move(pending);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_SINGLE_TUPLE) {
        row.clear();
        for (int i = 0; i < types.size(); ++i)
            row.append(value(r.get(), i, types[i]));
        return true;
    }
    // PGRES_TUPLES_OK marks the end of the rows with no error, so *error is left untouched.
    if (status != PGRES_TUPLES_OK) {
        const QString stopped = stopText(r.get());
        *error = stopped.isEmpty()
            ? QStringLiteral("查询执行失败：%1").arg(PgErrorText::of(r.get(), reader->connection->handle()))
            : stopped;
    }
    finish();
    return false;
}

std::shared_ptr<pg_result> PgQuery::awaitResult()
{
    pg_conn* conn = reader->connection->handle();
    // Waits in short slices while the statement runs, so a client that left stops it.
    while (clientGone && PQisBusy(conn)) {
        pollfd socket { PQsocket(conn), POLLIN, 0 };
        // A poll error other than EINTR, or a failed read, ends the polling; PQgetResult then
        // reports the trouble.
        if ((::poll(&socket, 1, LookMs) < 0 && errno != EINTR) || !PQconsumeInput(conn))
            break;
        if (clientGone()) {
            clientGone = {};
            clientLeft = true;
            cancel(conn);
        }
    }
    return { PQgetResult(conn), PQclear };
}

QString PgQuery::stopText(pg_result* result) const
{
    if (clientLeft)
        return QStringLiteral("客户端已断开，查询已被中止");
    // 57014 is query_canceled, which statement_timeout also raises. clientLeft is tested first
    // because its cancel reports the same code.
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state && QByteArray(state) == "57014" ? QStringLiteral("查询运行时间过长，已被中止") : QString();
}

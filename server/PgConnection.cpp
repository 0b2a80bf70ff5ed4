/*
 * Wraps one libpq connection: opening with UTF8 client encoding, running plain and parameterized
 * statements, quoting names and values, and bulk loading through COPY. Result owns a libpq result
 * through a handle freed with PQclear, and its accessors read from it as text. conninfo rebuilds
 * the connection's settings so other programs can connect the same way.
 */
#include "server/PgConnection.h"

#include "server/PgErrorText.h"

#include <libpq-fe.h>
#include <memory>
#include <vector>

int PgConnection::Result::rows() const
{
    // A Result with no handle reports 0 rows and columns; the cell accessors below assume a handle
    // and indexes in range.
    return handle ? PQntuples(handle.get()) : 0;
}

int PgConnection::Result::columns() const
{
    return handle ? PQnfields(handle.get()) : 0;
}

QString PgConnection::Result::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(handle.get(), row, column));
}

bool PgConnection::Result::isNull(int row, int column) const
{
    return PQgetisnull(handle.get(), row, column);
}

QString PgConnection::Result::name(int column) const
{
    return QString::fromUtf8(PQfname(handle.get(), column));
}

unsigned PgConnection::Result::type(int column) const
{
    return PQftype(handle.get(), column);
}

std::unique_ptr<PgConnection> PgConnection::open(
    const QString& conninfo, const QString& database, const QString& user, QString* error)
{
    const QByteArray info = conninfo.toUtf8(), db = database.toUtf8(), role = user.toUtf8();
    // The last argument of PQconnectdbParams is expand_dbname = 1, so the first dbname carries the
    // whole conninfo string; the UTF8 encoding matches the fromUtf8 conversions used for every
    // result.
    std::vector<const char*> keys { "dbname", "client_encoding" };
    std::vector<const char*> values { info.constData(), "UTF8" };
    // With expand_dbname the first dbname is the whole string; later keys override its parts.
    if (!database.isEmpty()) {
        keys.push_back("dbname");
        values.push_back(db.constData());
    }
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(role.constData());
    }
    // libpq finds the end of both arrays at the null entries.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    pg_conn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        *error = PgErrorText::ofConnecting(conn);
        PQfinish(conn);
        return nullptr;
    }
    // Server notices are dropped instead of going to standard error.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return std::unique_ptr<PgConnection>(new PgConnection(conn));
}

QString PgConnection::databaseOf(const QString& conninfo)
{
    QString name;
    // A conninfo that fails to parse gives a null options list, so the loop is skipped and the
    // name is empty.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "dbname") == 0 && o->val)
            name = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return name;
}

PgConnection::PgConnection(pg_conn* c)
    : conn(c)
{
}

PgConnection::~PgConnection()
{
    PQfinish(conn);
}

QString PgConnection::conninfo() const
{
    QStringList parts;
    PQconninfoOption* options = PQconninfo(conn);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        QString value = QString::fromUtf8(o->val);
        // Backslashes are escaped before quotes so the backslashes added for quotes are not
        // doubled: a'b becomes 'a\'b'.
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts.append(QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), value));
    }
    PQconninfoFree(options);
    return parts.join(QLatin1Char(' '));
}

bool PgConnection::exec(const QString& sql, QString* error)
{
    const std::unique_ptr<pg_result, void (*)(pg_result*)> r(PQexec(conn, sql.toUtf8().constData()), PQclear);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return true;
    *error = PgErrorText::of(r.get(), conn);
    return false;
}

PgConnection::Result PgConnection::query(const QString& sql, const QVariantList& params)
{
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    // The reserve keeps the vector from reallocating while values holds pointers into its
    // elements.
    texts.reserve(size_t(params.size()));
    for (const QVariant& p : params) {
        // A null variant becomes a SQL NULL by passing a null pointer; everything else is sent as
        // UTF-8 text for the server to convert.
        texts.push_back(p.isNull() ? QByteArray() : p.toString().toUtf8());
        values.push_back(p.isNull() ? nullptr : texts.back().constData());
    }
    Result result;
    // Null parameter types let the server infer each one; result format 0 asks for text, as text()
    // reads it.
    result.handle.reset(PQexecParams(conn, sql.toUtf8().constData(), int(params.size()), nullptr,
                            values.data(), nullptr, nullptr, 0),
        PQclear);
    const ExecStatusType status = PQresultStatus(result.handle.get());
    result.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!result.ok)
        result.error = PgErrorText::of(result.handle.get(), conn);
    return result;
}

QString PgConnection::identifier(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(conn, utf8.constData(), size_t(utf8.size()));
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

QString PgConnection::literal(const QString& value) const
{
    const QByteArray utf8 = value.toUtf8();
    char* quoted = PQescapeLiteral(conn, utf8.constData(), size_t(utf8.size()));
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

bool PgConnection::copyIn(const QString& table, const QByteArray& rows, QString* error)
{
    // The table name is spliced in as given, so the caller passes it already quoted.
    const std::unique_ptr<pg_result, void (*)(pg_result*)> started(
        PQexec(conn, QStringLiteral("COPY %1 FROM STDIN").arg(table).toUtf8().constData()), PQclear);
    if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
        *error = PgErrorText::of(started.get(), conn);
        return false;
    }
    // All rows go in one PQputCopyData call, in the COPY text format the caller has built.
    if (PQputCopyData(conn, rows.constData(), int(rows.size())) != 1 || PQputCopyEnd(conn, nullptr) != 1) {
        *error = PgErrorText::of(nullptr, conn);
        return false;
    }
    bool ok = true;
    // Every pending result must be read until PQgetResult returns null before the connection can
    // take another command; only the first error is kept.
    while (pg_result* r = PQgetResult(conn)) {
        if (ok && PQresultStatus(r) != PGRES_COMMAND_OK) {
            ok = false;
            *error = PgErrorText::of(r, conn);
        }
        PQclear(r);
    }
    return ok;
}

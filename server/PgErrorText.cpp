/*
 * Turns a failed PostgreSQL statement or connection into the operator's text from DbErrorText. A
 * statement's SQLSTATE picks a Failure from a table of whole codes and two-character classes. For
 * missing or ambiguous names and syntax errors, the first double-quoted name in the message is
 * passed along with it. PostgreSQL's own words are written to the server log first, except for a
 * raised message that DbErrorText accepts as operator text. A connection attempt has no SQLSTATE,
 * so it is classified by matching libpq's message text instead.
 */
#include "server/PgErrorText.h"

#include "server/DbErrorText.h"
#include "server/ServerLog.h"

#include <QRegularExpression>
#include <libpq-fe.h>

namespace {

using Failure = DbErrorText::Failure;

// The first quoted name of a message: relation "goodz" does not exist.
QString QuotedName(const QString& message)
{
    // Static, so the pattern is compiled once. captured(1) is empty when the message quotes
    // nothing; "relation \"goodz\" does not exist" gives goodz.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    return quoted.match(message).captured(1);
}

Failure ByState(const QString& state)
{
    static const struct {
        const char* state; // a whole SQLSTATE, or its class of two characters
        Failure failure;
    } states[] = {
        { "42P01", Failure::MissingTable },
        { "42703", Failure::MissingColumn },
        { "42883", Failure::MissingFunction },
        { "42702", Failure::AmbiguousColumn },
        { "42601", Failure::Syntax },
        { "42501", Failure::NoPermission },
        { "25006", Failure::ReadOnly },
        { "40001", Failure::Busy },
        { "40P01", Failure::Busy },
        { "55P03", Failure::Locked },
        { "57014", Failure::Interrupted },
        { "23505", Failure::Duplicate },
        { "23502", Failure::NotNull },
        { "53100", Failure::DiskFull },
        { "53200", Failure::OutOfMemory },
        { "54000", Failure::TooBig },
        { "3D000", Failure::NoSuchDatabase },
        { "42", Failure::OtherSql },
        { "23", Failure::Constraint },
        { "22", Failure::BadValue },
        { "08", Failure::Connection },
        { "28", Failure::LogInRefused },
        { "57", Failure::Interrupted },
        { "58", Failure::Io },
        { "XX", Failure::Corrupt },
    };
    // The first match wins, so whole codes must stay above the class entries that share their
    // prefix. "42P01" reaches MissingTable before "42" could give OtherSql, while "42P10" falls
    // through to the "42" class.
    for (const auto& [prefix, failure] : states) {
        if (state.startsWith(QLatin1String(prefix)))
            return failure;
    }
    // Reached for an empty state and for any class the table does not list, such as "P0".
    return Failure::Unknown;
}

} // namespace

QString PgErrorText::of(const QString& sqlState, const QString& message)
{
    // P0001 is the SQLSTATE PL/pgSQL's RAISE EXCEPTION gives by default. Only a message
    // DbErrorText recognises as operator text passes unchanged and unlogged; any other P0001 ends
    // as Unknown.
    if (sqlState == u"P0001" && DbErrorText::isOperatorText(message))
        return message;
    ServerLog::write(QStringLiteral("PostgreSQL error %1: %2").arg(sqlState, message));
    const Failure failure = ByState(sqlState);
    switch (failure) {
    case Failure::MissingTable:
    case Failure::MissingColumn:
    case Failure::MissingFunction:
    case Failure::AmbiguousColumn:
    case Failure::Syntax:
        return DbErrorText::text(failure, QuotedName(message));
    case Failure::Unknown:
        // The bare code is shown so the operator can quote it; "?" stands in when PostgreSQL gave
        // none.
        return DbErrorText::text(failure, sqlState.isEmpty() ? QStringLiteral("?") : sqlState);
    default:
        return DbErrorText::text(failure);
    }
}

QString PgErrorText::of(const pg_result* result, pg_conn* conn)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // Both fields are needed. A null result, or one lacking either field, is reported as
    // connection class 08000 with the connection's own message.
    if (!state || !primary)
        return of(QStringLiteral("08000"), QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    return of(QString::fromLatin1(state), QString::fromUtf8(primary));
}

QString PgErrorText::ofConnecting(pg_conn* conn)
{
    const QString words
        = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("out of memory");
    ServerLog::write(QStringLiteral("PostgreSQL connection failed: %1").arg(words));
    static const QRegularExpression noDatabase(QStringLiteral("database \"[^\"]*\" does not exist"));
    static const QRegularExpression refused(
        QStringLiteral("authentication failed|role \"[^\"]*\" does not exist"));
    // Tested before the refusal pattern, so a missing database is never reported as a refused
    // log-in.
    if (words.contains(noDatabase))
        return DbErrorText::text(Failure::NoSuchDatabase);
    return DbErrorText::text(words.contains(refused) ? Failure::LogInRefused : Failure::Connection);
}

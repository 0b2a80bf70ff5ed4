#include "server/SqliteErrorText.h"

#include "server/DbErrorText.h"
#include "server/ServerLog.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {

using Failure = DbErrorText::Failure;

struct Pattern {
    QRegularExpression words;
    Failure failure;
};

// SQLite's messages that name what is wrong; the first group is the name.
const Pattern* Match(const QString& message, QString* name)
{
    static const Pattern patterns[] = {
        { QRegularExpression(QStringLiteral("^no such table: (.+)$")), Failure::MissingTable },
        { QRegularExpression(QStringLiteral("^no such column: (.+)$")), Failure::MissingColumn },
        { QRegularExpression(QStringLiteral("^no such function: (.+)$")), Failure::MissingFunction },
        { QRegularExpression(QStringLiteral("^ambiguous column name: (.+)$")), Failure::AmbiguousColumn },
        { QRegularExpression(QStringLiteral("^near \"(.*)\": syntax error$")), Failure::Syntax },
        { QRegularExpression(QStringLiteral("^incomplete input$")), Failure::IncompleteSql },
        { QRegularExpression(QStringLiteral("^not authorized$")), Failure::NotAllowed },
        { QRegularExpression(QStringLiteral("^UNIQUE constraint failed: (.+)$")), Failure::Duplicate },
        { QRegularExpression(QStringLiteral("^NOT NULL constraint failed: (.+)$")), Failure::NotNull },
        { QRegularExpression(QStringLiteral("^CHECK constraint failed: (.+)$")), Failure::Constraint },
    };
    for (const Pattern& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.words.match(message);
        if (match.hasMatch()) {
            *name = match.captured(1);
            return &pattern;
        }
    }
    return nullptr;
}

Failure ByCode(int resultCode)
{
    switch (resultCode & 0xFF) {
    case SQLITE_ERROR:
        return Failure::OtherSql;
    case SQLITE_PERM:
        return Failure::NoPermission;
    case SQLITE_ABORT:
        return Failure::Aborted;
    case SQLITE_BUSY:
        return Failure::Busy;
    case SQLITE_LOCKED:
        return Failure::Locked;
    case SQLITE_NOMEM:
        return Failure::OutOfMemory;
    case SQLITE_READONLY:
        return Failure::ReadOnly;
    case SQLITE_INTERRUPT:
        return Failure::Interrupted;
    case SQLITE_IOERR:
        return Failure::Io;
    case SQLITE_CORRUPT:
        return Failure::Corrupt;
    case SQLITE_FULL:
        return Failure::DiskFull;
    case SQLITE_CANTOPEN:
        return Failure::CannotOpen;
    case SQLITE_SCHEMA:
        return Failure::SchemaChanged;
    case SQLITE_TOOBIG:
        return Failure::TooBig;
    case SQLITE_CONSTRAINT:
        return Failure::Constraint;
    case SQLITE_MISMATCH:
        return Failure::TypeMismatch;
    case SQLITE_AUTH:
        return Failure::NotAllowed;
    case SQLITE_RANGE:
        return Failure::ParameterRange;
    case SQLITE_NOTADB:
        return Failure::NotADatabase;
    default:
        return Failure::Unknown;
    }
}

} // namespace

QString SqliteErrorText::of(int resultCode, const char* message)
{
    const QString words = QString::fromUtf8(message ? message : sqlite3_errstr(resultCode));
    QString name;
    const Pattern* known = Match(words, &name);
    if (!known && DbErrorText::isOperatorText(words))
        return words;
    ServerLog::write(QStringLiteral("SQLite error %1: %2").arg(resultCode).arg(words));
    if (known)
        return DbErrorText::text(known->failure, name);
    const Failure failure = ByCode(resultCode);
    return DbErrorText::text(failure, failure == Failure::Unknown ? QString::number(resultCode) : QString());
}

QString SqliteErrorText::of(sqlite3* db)
{
    return of(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

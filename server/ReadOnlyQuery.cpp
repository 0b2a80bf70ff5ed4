/*
 * Keeps client SQL on an account set's query connection to one read-only statement and streams its
 * rows. guardConnection runs once per connection and installs the authorizer, the value-size
 * limit, the bounded functions and the deadline's progress handler. prepare accepts a statement
 * only when every check passes and then arms the deadline, and next steps it one row per call.
 */
#include "server/ReadOnlyQuery.h"

#include "server/BoundedFunctions.h"
#include "server/SqliteErrorText.h"

#include <QSet>
#include <sqlite3.h>

namespace {
// No text or blob beyond this: every value must fit in one reply frame.
constexpr int MaxValueBytes = 1 << 20;

// Pragmas that only report. Those of the first set take the object they describe as argument;
// those of the second would write when given one.
bool isReportingPragma(const char* name, const char* argument)
{
    static const QSet<QByteArray> describeObject { "table_info", "table_xinfo", "index_list", "index_info",
        "index_xinfo", "foreign_key_list" };
    static const QSet<QByteArray> readSetting { "user_version", "schema_version", "page_count", "page_size",
        "encoding" };
    const QByteArray pragma = QByteArray(name).toLower();
    return describeObject.contains(pragma) || (argument == nullptr && readSetting.contains(pragma));
}

int authorize(void*, int action, const char* arg1, const char* arg2, const char* dbName, const char*)
{
    // Only the account set itself (and SQLite's own temp schema for sorting) may be read.
    if (dbName && qstrcmp(dbName, "main") != 0 && qstrcmp(dbName, "temp") != 0)
        return SQLITE_DENY;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // fts3_tokenizer hands out a code address, and with two arguments installs any address as
        // a tokenizer: Debian builds SQLite with it enabled.
        return qstricmp(arg2, "fts3_tokenizer") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
        return isReportingPragma(arg1, arg2) ? SQLITE_OK : SQLITE_DENY;
    default:
        // Writes, schema changes, ATTACH/DETACH, transactions, savepoints, ANALYZE, REINDEX...
        return SQLITE_DENY;
    }
}

bool onlyBlanksOrComments(sqlite3* db, const char* tail, QString* error)
{
    // Each remaining piece of text is prepared in turn: blanks and comments yield no statement and
    // only advance rest.
    while (tail && *tail) {
        sqlite3_stmt* extra = nullptr;
        const char* rest = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &extra, &rest) != SQLITE_OK) {
            *error = SqliteErrorText::of(db);
            return false;
        }
        if (extra) {
            sqlite3_finalize(extra);
            // Refused with error left empty, so the caller reports plain extra statements rather
            // than an SQLite message.
            return false;
        }
        // No progress means nothing is left to parse, and stopping here keeps the loop from
        // spinning on the same text.
        if (rest == tail)
            break;
        tail = rest;
    }
    return true;
}

}

bool ReadOnlyQuery::guardConnection(sqlite3* db, QueryDeadline* deadline, QString* error)
{
    deadline->install(db);
    sqlite3_set_authorizer(db, authorize, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    return BoundedFunctions::install(db, MaxValueBytes, error);
}

std::unique_ptr<ReadOnlyQuery> ReadOnlyQuery::prepare(sqlite3* db, QueryDeadline* deadline,
    const QString& sql, std::chrono::milliseconds limit, QueryDeadline::ClientGone clientGone, QString* error)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &prepared, &tail) != SQLITE_OK) {
        *error = SqliteErrorText::of(db);
        return nullptr;
    }
    // Taken into a SqliteStatement before any check, so each refusal below returns with the
    // statement held by that object rather than as a bare handle.
    SqliteStatement statement(db, prepared);
    if (!prepared) {
        *error = QStringLiteral("查询语句为空");
        return nullptr;
    }
    QString tailError;
    if (!onlyBlanksOrComments(db, tail, &tailError)) {
        *error = tailError.isEmpty() ? QStringLiteral("查询只能包含一条SQL语句")
                                     : QStringLiteral("查询只能包含一条SQL语句：%1").arg(tailError);
        return nullptr;
    }
    if (!sqlite3_stmt_readonly(prepared)) {
        *error = QStringLiteral("只允许只读查询");
        return nullptr;
    }
    // Armed only once the statement is accepted, so a refused query leaves the deadline's spent
    // time and stop as they were.
    deadline->arm(limit, std::move(clientGone));
    return std::unique_ptr<ReadOnlyQuery>(new ReadOnlyQuery(deadline, std::move(statement)));
}

ReadOnlyQuery::ReadOnlyQuery(QueryDeadline* guard, SqliteStatement&& statement)
    : deadline(guard)
    , stmt(std::move(statement))
{
    const int count = stmt.columnCount();
    for (int i = 0; i < count; ++i)
        names.append(stmt.columnName(i));
}

bool ReadOnlyQuery::next(QVariantList& row, QString* error)
{
    if (done)
        return false;
    // Only the time inside step counts against the limit; the time the caller spends sending rows
    // between calls does not.
    deadline->enter();
    const bool stepped = stmt.step();
    deadline->leave();
    if (!stepped) {
        // After an end or a failure, later calls return false without stepping again and without
        // touching error.
        done = true;
        // The deadline is asked first, because an interrupted step also leaves the statement in
        // error; a plain end has no stop and an ok statement, so error stays empty.
        if (deadline->stop() == QueryDeadline::Stop::TimeUp)
            *error = QStringLiteral("查询运行时间过长，已被中止");
        else if (deadline->stop() == QueryDeadline::Stop::ClientGone)
            *error = QStringLiteral("客户端已断开，查询已被中止");
        else if (!stmt.ok())
            *error = stmt.errorText();
        return false;
    }
    const int count = int(names.size());
    row.resize(count);
    for (int i = 0; i < count; ++i)
        row[i] = stmt.value(i);
    return true;
}

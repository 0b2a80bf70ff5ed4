/*
 * Owns one prepared statement on a borrowed connection. The constructor prepares the SQL and keeps
 * the text of any failure instead of throwing. Binds and step then work on that statement: step
 * records the last result and any error text, and reset makes it ready to run again with its
 * bindings cleared. Column readers see the current row only after step has returned true. A move
 * hands the handle over and leaves the source empty, so each statement is finalized once.
 */
#include "server/SqliteStatement.h"

#include "server/SqliteErrorText.h"

#include <sqlite3.h>
#include <utility>

SqliteStatement::SqliteStatement(sqlite3* database, const QString& sql)
    : db(database)
{
    const QByteArray utf8 = sql.toUtf8();
    // PERSISTENT tells SQLite the statement will be kept and reused. Only the first statement in
    // the SQL is compiled; the tail is not asked for.
    lastResult = sqlite3_prepare_v3(
        db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (lastResult != SQLITE_OK) {
        // On failure stmt ends up null, which makes errorText return this preparation error.
        prepareError = SqliteErrorText::of(db);
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
}

// Takes over an already prepared statement, which the destructor then finalizes.
SqliteStatement::SqliteStatement(sqlite3* database, sqlite3_stmt* prepared)
    : db(database)
    , stmt(prepared)
{
}

SqliteStatement::~SqliteStatement()
{
    // Finalizing null does nothing, so moved-from and failed statements need no check.
    sqlite3_finalize(stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db(std::exchange(other.db, nullptr))
    , stmt(std::exchange(other.stmt, nullptr))
    , lastResult(other.lastResult)
    , prepareError(std::move(other.prepareError))
    , stepError(std::move(other.stepError))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        // The statement held until now is finalized before the other one's is taken.
        sqlite3_finalize(stmt);
        db = std::exchange(other.db, nullptr);
        stmt = std::exchange(other.stmt, nullptr);
        lastResult = other.lastResult;
        prepareError = std::move(other.prepareError);
        stepError = std::move(other.stepError);
    }
    return *this;
}

QString SqliteStatement::errorText() const
{
    // With no statement, the failure was in preparing; otherwise the text is that of the last
    // failing step.
    return stmt ? stepError : prepareError;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when this
    // call returns.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(stmt, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(stmt, index);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QVariant& value)
{
    // Integral and bool values go in as 64-bit integers (true as 1), floating values as doubles
    // and byte arrays as copied blobs.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return bindNull(index);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return bind(index, qint64(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return *this;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    default:
        // Any other type, such as a date, is bound as its toString text, or as NULL when the
        // variant is null.
        return value.isNull() ? bindNull(index) : bind(index, value.toString());
    }
}

bool SqliteStatement::step()
{
    if (!stmt)
        return false;
    lastResult = sqlite3_step(stmt);
    // ROW and DONE count as success; any other result records an error text, which stays until a
    // later failing step overwrites it.
    if (lastResult != SQLITE_ROW && lastResult != SQLITE_DONE)
        stepError = SqliteErrorText::of(db);
    // False both at the end of the rows and on failure; callers tell the two apart by the last
    // result.
    return lastResult == SQLITE_ROW;
}

bool SqliteStatement::exec()
{
    // Runs every row out, so a statement that returns rows is still carried through to the end.
    while (step()) { }
    const bool good = stmt && ok();
    // Reset after the result is taken, so the statement can run again with fresh bindings.
    reset();
    return good;
}

void SqliteStatement::reset()
{
    if (!stmt)
        return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

bool SqliteStatement::isNull(int column) const
{
    // Valid only on a row from step; this is how a SQL NULL is told apart from zero or empty text.
    return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

QString SqliteStatement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // The byte count is read after column_text, so it is the length of the UTF-8 form.
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt, column));
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(stmt, column);
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        // Each storage class maps to one QVariant type; NULL gives an invalid QVariant.
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(
            static_cast<const char*>(sqlite3_column_blob(stmt, column)), sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant();
    }
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt, column));
}

/*
 * Replaces printf, format, instr and replace on a connection with wrappers that check the cost
 * before any work is done. Each wrapper then hands the call to SQLite's own function on a private
 * in-memory connection whose result length is capped. printf and format are refused when a width
 * or precision passes MaxFormatWidth. instr and replace are refused when the product of their
 * first two arguments' byte lengths passes MaxSearchWork. All four registrations share one
 * Builtins through the shared_ptr in each Function, so it is closed when the last Function is
 * deleted.
 */
#include "server/BoundedFunctions.h"

#include "server/SqliteErrorText.h"

#include <QByteArray>
#include <QHash>
#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {

// SQLite's own functions, in a connection of their own, each call shape prepared once.
class Builtins {
public:
    explicit Builtins(sqlite3* db)
        : db(db)
    {
    }
    ~Builtins()
    {
        for (sqlite3_stmt* statement : std::as_const(statements))
            sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    // The caller's values are bound unchanged, so types and NULLs reach the builtin as given, and
    // only its first result column is returned.
    void call(sqlite3_context* context, const char* name, int argc, sqlite3_value** argv)
    {
        sqlite3_stmt* statement = prepared(name, argc);
        if (!statement) {
            fail(context);
            return;
        }
        for (int i = 0; i < argc; ++i)
            sqlite3_bind_value(statement, i + 1, argv[i]);
        // TOOBIG and NOMEM keep their own result calls, so a result over the length cap fails the
        // outer query as too big.
        if (sqlite3_step(statement) == SQLITE_ROW)
            sqlite3_result_value(context, sqlite3_column_value(statement, 0));
        else if (sqlite3_errcode(db) == SQLITE_TOOBIG)
            sqlite3_result_error_toobig(context);
        else if (sqlite3_errcode(db) == SQLITE_NOMEM)
            sqlite3_result_error_nomem(context);
        else
            fail(context);
        // Reset and cleared after every call, so the cached statement releases its bound values
        // before the next row uses it.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

private:
    // The query fails as the builtin did, so its code tells the operator why.
    void fail(sqlite3_context* context)
    {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        // The extended code is copied only when one is set; otherwise the query keeps the generic
        // error code from sqlite3_result_error.
        if (const int code = sqlite3_extended_errcode(db); code != SQLITE_OK)
            sqlite3_result_error_code(context, code);
    }

    sqlite3_stmt* prepared(const char* name, int argc)
    {
        // Cached by name and argument count; e.g. printf with 3 arguments prepares "SELECT
        // printf(?1,?2,?3)" once under the key "printf/3".
        const QByteArray key = QByteArray(name) + '/' + QByteArray::number(argc);
        if (sqlite3_stmt* statement = statements.value(key))
            return statement;
        QByteArray sql = "SELECT " + QByteArray(name) + '(';
        for (int i = 1; i <= argc; ++i)
            sql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
        sql += ')';
        sqlite3_stmt* statement = nullptr;
        // A failed prepare is not cached, so the next call tries again, and fail() reports the
        // prepare's error from db.
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
            return nullptr;
        statements.insert(key, statement);
        return statement;
    }

    sqlite3* db;
    QHash<QByteArray, sqlite3_stmt*> statements;
};

struct Function {
    std::shared_ptr<Builtins> builtins;
    const char* name;
};

qint64 bytesOf(sqlite3_value* value)
{
    return sqlite3_value_bytes(value);
}

// A width or precision written in the format or taken from the arguments ("*").
bool widthFits(const char*& at, int argc, sqlite3_value** argv, int* next)
{
    if (*at == '*') {
        ++at;
        // A "*" consumes the next argument, and a missing one counts as 0; negative widths are
        // bounded as well as positive ones.
        const qint64 value = *next < argc ? sqlite3_value_int64(argv[(*next)++]) : 0;
        return value >= -BoundedFunctions::MaxFormatWidth && value <= BoundedFunctions::MaxFormatWidth;
    }
    qint64 value = 0;
    // The walk stops at the first digit that takes the value past the bound, so a long run of
    // digits cannot overflow value.
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        if (value > BoundedFunctions::MaxFormatWidth)
            return false;
    }
    return true;
}

// Walks the format as SQLite's printf reads it: every conversion but %% and %n takes an argument.
bool formatFits(int argc, sqlite3_value** argv)
{
    const char* at = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int next = 1;
    // at is null when the format argument is NULL, and the call is then accepted.
    while (at && *at) {
        if (*at++ != '%')
            continue;
        // Flag characters come before the width, as in "%-08.3f".
        while (*at && std::strchr("-+ #!0,", *at))
            ++at;
        if (!widthFits(at, argc, argv, &next))
            return false;
        // The precision gets the same check after its "."; e.g. "%*.*f" takes two arguments for
        // width and precision before its value.
        if (*at == '.' && !widthFits(++at, argc, argv, &next))
            return false;
        // Any number of 'l' modifiers, as in "%lld", are passed over.
        while (*at == 'l')
            ++at;
        if (!*at)
            break;
        // Every other conversion letter consumes one argument, which keeps next aligned for later
        // "*" widths. In "%d %*s", argv[0] is the format and the "*" is read from argv[2].
        if (*at != '%' && *at != 'n')
            ++next;
        ++at;
    }
    return true;
}

void boundedFormat(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* function = static_cast<Function*>(sqlite3_user_data(context));
    // With no arguments there is no format to walk, and the call goes straight to the builtin.
    if (argc > 0 && !formatFits(argc, argv)) {
        const QByteArray message = QStringLiteral("%1 的宽度或精度超过了 %2")
                                       .arg(QLatin1String(function->name))
                                       .arg(BoundedFunctions::MaxFormatWidth)
                                       .toUtf8();
        sqlite3_result_error(context, message.constData(), -1);
        return;
    }
    function->builtins->call(context, function->name, argc, argv);
}

void boundedSearch(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* function = static_cast<Function*>(sqlite3_user_data(context));
    // The product of the byte lengths bounds the work of a plain search; e.g. two 100000-byte
    // arguments give 10^10. qint64 holds the product without overflow.
    if (bytesOf(argv[0]) * bytesOf(argv[1]) > BoundedFunctions::MaxSearchWork) {
        const QByteArray message = QStringLiteral("%1 的参数过长，查找所需的工作量超出了限制")
                                       .arg(QLatin1String(function->name))
                                       .toUtf8();
        sqlite3_result_error(context, message.constData(), -1);
        return;
    }
    function->builtins->call(context, function->name, argc, argv);
}

} // namespace

bool BoundedFunctions::install(sqlite3* db, int maxLength, QString* error)
{
    sqlite3* own = nullptr;
    // A separate connection is needed because, on db, these four names now resolve to the
    // wrappers.
    if (sqlite3_open_v2(":memory:", &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        *error = own ? SqliteErrorText::of(own) : SqliteErrorText::of(SQLITE_NOMEM, nullptr);
        sqlite3_close_v2(own);
        return false;
    }
    // This cap on own bounds every builtin result, including a printf whose widths passed the
    // check.
    sqlite3_limit(own, SQLITE_LIMIT_LENGTH, maxLength);
    const auto builtins = std::make_shared<Builtins>(own);
    struct Bound {
        const char* name;
        int argc;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    // An argument count of -1 registers printf and format for any number of arguments; instr and
    // replace are registered only for their exact counts.
    for (const Bound& bound : { Bound { "printf", -1, boundedFormat }, Bound { "format", -1, boundedFormat },
             Bound { "instr", 2, boundedSearch }, Bound { "replace", 3, boundedSearch } }) {
        // Each registration owns a Function holding one share of builtins, and the destructor
        // lambda deletes it when SQLite drops the function.
        auto* function = new Function { builtins, bound.name };
        const int rc
            = sqlite3_create_function_v2(db, bound.name, bound.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                function, bound.call, nullptr, nullptr, [](void* p) { delete static_cast<Function*>(p); });
        // The error text comes from db, the connection that refused the registration.
        if (rc != SQLITE_OK) {
            *error = SqliteErrorText::of(db);
            return false;
        }
    }
    return true;
}

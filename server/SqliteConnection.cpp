/*
 * Wraps one SQLite handle: open builds it with flags chosen by the mode, turns on extended result
 * codes and a busy wait, and hands the handle to the object, whose destructor closes it. Errors
 * from open, exec and makeDurable become operator text through SqliteErrorText. Statements on the
 * same handle go through SqliteStatement.
 */
#include "server/SqliteConnection.h"

#include "server/SqliteErrorText.h"
#include "server/SqliteStatement.h"

#include <QFile>
#include <sqlite3.h>

namespace {
// How long a call waits on a locked database before SQLite gives up with SQLITE_BUSY.
constexpr int BusyTimeoutMs = 10000;
}

SqliteConnection::SqliteConnection(sqlite3* handle)
    : db(handle)
{
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(db);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path, Mode mode, QString* error)
{
    // NOMUTEX: the connection does no locking of its own, so it must not be used by two threads at
    // once.
    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= mode == ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // Only Create may make a missing file; ReadOnly or ReadWrite on a missing path fails to open.
    if (mode == Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr);
    // sqlite3_open_v2 can fail yet still hand back a handle; its message is then more precise than
    // the bare code, and the handle must still be closed.
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("无法打开数据库“%1”：%2")
                     .arg(path, handle ? SqliteErrorText::of(handle) : SqliteErrorText::of(rc, nullptr));
        sqlite3_close_v2(handle);
        return nullptr;
    }
    // Extended codes such as SQLITE_CONSTRAINT_UNIQUE reach SqliteErrorText, which masks them back
    // to the primary code when it picks a text.
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(handle));
}

QString SqliteConnection::errorText() const
{
    return SqliteErrorText::of(db);
}

bool SqliteConnection::exec(const QString& sql, QString* error)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    // sqlite3_exec's own message belongs to this call; without one, the connection's last error is
    // used.
    if (rc == SQLITE_OK)
        return true;
    *error = message ? SqliteErrorText::of(rc, message) : SqliteErrorText::of(db);
    sqlite3_free(message);
    return false;
}

bool SqliteConnection::makeDurable(QString* error)
{
    SqliteStatement mode(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    if (!mode.step() || mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("无法切换到WAL日志模式：%1").arg(mode.errorText());
        return false;
    }
    // In WAL mode, FULL syncs the log on each commit, so a committed transaction survives a power
    // loss.
    return exec(QStringLiteral("PRAGMA synchronous=FULL"), error);
}

bool SqliteConnection::hasTable(const QString& table)
{
    // True only when a row comes back; a failed query also gives false.
    SqliteStatement q(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1"));
    return q.bind(1, table).step();
}

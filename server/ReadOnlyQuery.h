#pragma once

#include "server/QueryCursor.h"
#include "server/QueryDeadline.h"
#include "server/SqliteStatement.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

struct sqlite3;

// A cursor over one read-only statement, so a large result can be streamed in packets without
// holding all rows. Made by AccountSetDb::query; must not outlive that AccountSetDb. A statement
// that runs away (an endless recursive query, a client gone) is interrupted by the connection's
// deadline.
class ReadOnlyQuery : public QueryCursor {
public:
    // Installs the authorizer that keeps a query connection read-only and inside its account set,
    // the bounds on single values and calls, and the deadline (kept by the caller for as long as
    // the connection lives) that stops runaway statements.
    static bool guardConnection(sqlite3* db, QueryDeadline* deadline, QString* error);
    // Exactly one statement that SQLite itself calls read-only, under a freshly armed deadline.
    // Refused: nullptr and *error.
    static std::unique_ptr<ReadOnlyQuery> prepare(sqlite3* db, QueryDeadline* deadline, const QString& sql,
        std::chrono::milliseconds limit, QueryDeadline::ClientGone clientGone, QString* error);

    ReadOnlyQuery(const ReadOnlyQuery&) = delete;
    ReadOnlyQuery& operator=(const ReadOnlyQuery&) = delete;

    QStringList fieldNames() const override { return names; }

    bool next(QVariantList& row, QString* error) override;

private:
    ReadOnlyQuery(QueryDeadline* deadline, SqliteStatement&& statement);

    QueryDeadline* deadline;
    SqliteStatement stmt;
    QStringList names;
    bool done = false;
};

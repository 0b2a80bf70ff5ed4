#pragma once

#include <QString>

struct pg_conn;
struct pg_result;

// What the operator reads of a failed PostgreSQL statement or connection (see DbErrorText), by
// its SQLSTATE; PostgreSQL's own words go to the server log. A message our functions raise
// (Chinese) passes as it is.
class PgErrorText {
public:
    static QString of(const QString& sqlState, const QString& message);
    // A failed result; without one (out of memory, a lost connection), the connection's error.
    static QString of(const pg_result* result, pg_conn* conn);
    // A connection that could not be made.
    static QString ofConnecting(pg_conn* conn);
};

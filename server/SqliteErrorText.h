#pragma once

#include <QString>

struct sqlite3;

// What the operator reads of a failed SQLite call: Chinese, chosen by the result code, with the
// name SQLite's message points at (a table, a column, a constraint) where it names one. SQLite's
// own words go to the server log. A message already in Chinese (one of our functions refusing a
// value) is kept as it is.
class SqliteErrorText {
public:
    static QString of(int resultCode, const char* message);
    // The last error of a connection.
    static QString of(sqlite3* db);
};

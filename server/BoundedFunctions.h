#pragma once

#include <QString>

struct sqlite3;

// SQL functions whose single call can run for seconds, however short the query's time: a
// statement is only interrupted between two calls. printf/format refuse a width or precision beyond
// MaxFormatWidth (SQLite's printf loops once per padding character), instr and replace refuse text
// whose search could compare more than MaxSearchWork bytes. Calls that pass run SQLite's own
// function, in a private in-memory connection, so every result stays exactly SQLite's.
class BoundedFunctions {
public:
    static constexpr int MaxFormatWidth = 100000;
    static constexpr qint64 MaxSearchWork = qint64(1) << 27; // bytes of text times bytes of pattern

    // Replaces db's printf, format, instr and replace; maxLength is db's SQLITE_LIMIT_LENGTH.
    // The private connection closes with db.
    static bool install(sqlite3* db, int maxLength, QString* error);
};

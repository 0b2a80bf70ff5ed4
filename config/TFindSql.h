#pragma once

#include <QString>
#include <QStringList>

// The SQL pieces made from what the operator typed into the find bar. The text always ends up
// inside a quoted literal: quotes are doubled, and in LIKE patterns the wildcards of SQLite and
// SQL Server (%, _, [) and the escape character itself are escaped with an ESCAPE clause.
class TFindSql {
public:
    enum class Match { Contains, StartsWith };

    static constexpr QChar EscapeChar = u'\\';

    // 'text' with every quote doubled.
    static QString Literal(const QString& text);
    // The LIKE pattern matching the text literally, not yet quoted.
    static QString LikePattern(const QString& text, Match match);
    // "(f1 LIKE '…' ESCAPE '\' OR f2 LIKE …)": true for a record where any field matches.
    static QString Condition(const QStringList& fieldNames, const QString& text, Match match);
    // "'a', 'b'" for an IN list.
    static QString LiteralList(const QStringList& values);
};

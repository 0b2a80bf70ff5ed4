/*
 * Builds SQL text from what the operator typed. Literal quotes text, LikePattern escapes
 * wildcards, and Condition combines both into an OR over the given fields.
 */
#include "config/TFindSql.h"

QString TFindSql::Literal(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

QString TFindSql::LikePattern(const QString& text, Match match)
{
    QString pattern;
    pattern.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Each wildcard and the escape character itself gets the escape character in front of it,
        // so 'a%b' becomes 'a\%b'.
        if (c == EscapeChar || c == u'%' || c == u'_' || c == u'[')
            pattern += EscapeChar;
        pattern += c;
    }
    // Contains puts '%' on both sides and StartsWith only at the end, so 'ab' gives '%ab%' or
    // 'ab%'.
    return (match == Match::Contains ? QStringLiteral("%") : QString()) + pattern + u'%';
}

QString TFindSql::Condition(const QStringList& fieldNames, const QString& text, Match match)
{
    // The same quoted pattern and ESCAPE clause are appended to every field name.
    const QString like = QStringLiteral(" LIKE ") + Literal(LikePattern(text, match))
        + QStringLiteral(" ESCAPE ") + Literal(QString(EscapeChar));
    QStringList terms;
    for (const QString& field : fieldNames)
        terms.append(field + like);
    return u'(' + terms.join(QStringLiteral(" OR ")) + u')';
}

QString TFindSql::LiteralList(const QStringList& values)
{
    QStringList literals;
    literals.reserve(values.size());
    for (const QString& value : values)
        literals.append(Literal(value));
    return literals.join(QStringLiteral(", "));
}

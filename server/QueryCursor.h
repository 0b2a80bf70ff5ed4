#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// One read-only statement's rows, fetched a row at a time so a large result streams in packets.
class QueryCursor {
public:
    virtual ~QueryCursor() = default;
    virtual QStringList fieldNames() const = 0;
    // Fills row with the next row's values (null, text, qint64, double or QByteArray).
    // false at the end (error empty) or on a failure (*error says why).
    virtual bool next(QVariantList& row, QString* error) = 0;
};

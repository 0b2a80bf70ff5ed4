#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes a table as CSV that spreadsheets open with Chinese intact: UTF-8 with a byte-order mark
// (without it Excel reads the bytes as the system's code page), CRLF line ends, fields quoted
// when they hold a comma, quote or line break. The file appears whole or not at all.
class CsvFile {
public:
    static QByteArray Encode(const QList<QStringList>& rows);
    // false with *error (for the operator) when the file cannot be written.
    static bool Write(const QString& fileName, const QList<QStringList>& rows, QString* error);
};

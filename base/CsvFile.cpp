/*
 * Turns rows of cells into CSV bytes and saves them through QSaveFile: Field prepares one cell,
 * Encode joins cells with commas and rows with CRLF, and Write saves the result.
 */
#include "base/CsvFile.h"

#include <QSaveFile>

namespace {
QString Field(const QString& text)
{
    // A leading = + - @ would make a spreadsheet run the text as a formula.
    const bool formula = !text.isEmpty() && QStringLiteral("=+-@").contains(text.front());
    // An apostrophe in front makes the spreadsheet keep the text as typed, so "=A1" is written as
    // "'=A1".
    QString field = formula ? u'\'' + text : text;
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    // Quotes inside the cell are doubled before the whole cell is wrapped, so a"b becomes "a""b".
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}
}

QByteArray CsvFile::Encode(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& cell : row)
            fields.append(Field(cell));
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool CsvFile::Write(const QString& fileName, const QList<QStringList>& rows, QString* error)
{
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(Encode(rows)) >= 0 && file.commit())
        return true;
    *error = QStringLiteral("无法写入文件“%1”：%2").arg(fileName, file.errorString());
    return false;
}

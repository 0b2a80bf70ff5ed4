/*
 * Turns plan text into PlanLines in two passes. SplitRows breaks the text into CSV rows and notes
 * the file line each one starts on; Parse drops blank and "#" rows, lets the first remaining row
 * be a header, and hands the others to ReadLine, which trims cells and records a Problem rather
 * than failing. ReadFile puts file reading and encoding detection in front of Parse.
 */
#include "batch/PlanReader.h"

#include "base/Exception.h"
#include "base/Helpers.h"

#include <QFile>

namespace {

constexpr int Columns = 4;

struct CsvRow {
    // The file line where the row begins.
    int Line = 0;
    QStringList Fields;
};

// RFC 4180 as spreadsheets write it: quoted fields may hold commas, doubled quotes and line breaks.
QList<CsvRow> SplitRows(const QString& text)
{
    QList<CsvRow> rows;
    CsvRow row { 1, {} };
    QString field;
    bool quoted = false;
    int line = 1;
    // Closes the last field and starts the next row at line, which the caller has already moved
    // past the break.
    auto endRow = [&] {
        row.Fields.append(field);
        field.clear();
        rows.append(row);
        row = CsvRow { line, {} };
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote becomes one quote character.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
        } else if (c == u'"' && Trim(field).isEmpty()) {
            field.clear();
            quoted = true;
        } else if (c == u',') {
            row.Fields.append(field);
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as a single break; a lone CR also ends the row.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
            endRow();
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no break after it; a trailing break leaves nothing here.
    if (!field.isEmpty() || !row.Fields.isEmpty())
        endRow();
    return rows;
}

bool IsBlank(const QStringList& fields)
{
    for (const QString& field : fields) {
        if (!Trim(field).isEmpty())
            return false;
    }
    return true;
}

bool IsHeader(const QStringList& fields)
{
    const QString mode = Trim(fields.value(Columns - 1)).toLower();
    return mode == u"mode" || mode == u"方式" || mode == u"搬移方式";
}

PlanLine ReadLine(const CsvRow& row)
{
    QStringList fields = row.Fields;
    // Removes empty cells beyond the fourth, so a filled fifth cell still counts as an extra
    // column.
    while (fields.size() > Columns && Trim(fields.last()).isEmpty())
        fields.removeLast(); // spreadsheets pad rows to the widest one
    PlanLine line;
    line.Line = row.Line;
    line.Category = Trim(fields.value(0));
    line.Record = Trim(fields.value(1));
    line.Destination = Trim(fields.value(2));
    line.ModeText = Trim(fields.value(3));
    // Only the first problem is kept: column count, then empty cells, then the mode.
    if (fields.size() != Columns)
        line.Problem
            = QStringLiteral("应有 4 列（类别,记录编号,目标编号,方式），此行有 %1 列").arg(fields.size());
    else if (line.Category.isEmpty() || line.Record.isEmpty() || line.Destination.isEmpty())
        line.Problem = QStringLiteral("类别、记录编号和目标编号都不能为空");
    else if (!PlanReader::ParseMode(line.ModeText, &line.Mode))
        line.Problem
            = QStringLiteral("方式“%1”无法识别，应为 child（子级）或 sibling（同级）").arg(line.ModeText);
    return line;
}

} // namespace

QList<PlanLine> PlanReader::Parse(const QString& text)
{
    QList<PlanLine> lines;
    bool first = true;
    for (const CsvRow& row : SplitRows(text)) {
        // Skipped rows leave first unchanged, so a header may follow comment lines.
        if (IsBlank(row.Fields) || Trim(row.Fields.value(0)).startsWith(u'#'))
            continue;
        // A header-like row after the first real row is read as a plan line instead.
        const bool header = first && IsHeader(row.Fields);
        first = false;
        if (!header)
            lines.append(ReadLine(row));
    }
    return lines;
}

QList<PlanLine> PlanReader::ReadFile(const QString& fileName, PlanTextDecoder::Encoding* encoding)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法读取计划文件“%1”：%2").arg(fileName, file.errorString()));
    return Parse(PlanTextDecoder::Decode(file.readAll(), encoding));
}

bool PlanReader::ParseMode(const QString& text, TMoveRules::Paste* mode)
{
    // On no match this returns false and leaves *mode as it was.
    const QString word = Trim(text).toLower();
    if (word == u"child" || word == u"子级" || word == u"下级") {
        *mode = TMoveRules::Paste::AsChild;
        return true;
    }
    if (word == u"sibling" || word == u"同级") {
        *mode = TMoveRules::Paste::AsSibling;
        return true;
    }
    return false;
}

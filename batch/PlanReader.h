#pragma once

#include "batch/PlanLine.h"
#include "batch/PlanTextDecoder.h"

#include <QList>
#include <QString>

// Reads a plan: CSV with the columns category, record, destination, mode (child or sibling, also
// 子级/下级 and 同级), one move per row. A first row whose mode column says "mode" (or 方式) is a
// header; blank rows (also rows of empty cells, as spreadsheets save them) and rows starting with
// "#" are skipped. Rows that cannot be read come back with their Problem set.
class PlanReader {
public:
    static QList<PlanLine> Parse(const QString& text);
    // Throws Exception (the operator's text) when the file cannot be read or decoded.
    static QList<PlanLine> ReadFile(const QString& fileName, PlanTextDecoder::Encoding* encoding = nullptr);
    static bool ParseMode(const QString& text, TMoveRules::Paste* mode);
};

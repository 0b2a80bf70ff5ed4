#pragma once

#include <QByteArray>
#include <QString>

// Turns a plan file's bytes into text, whichever way a spreadsheet saved it: UTF-8 with or without
// a byte-order mark, or GBK (what Excel writes on a Chinese Windows). Bytes that are valid UTF-8
// are read as UTF-8; GBK text of any length is almost never valid UTF-8.
class PlanTextDecoder {
public:
    enum class Encoding { Utf8Bom, Utf8, Gbk };

    // Throws Exception (the operator's text) when the bytes are neither.
    static QString Decode(const QByteArray& bytes, Encoding* encoding = nullptr);
    static QString Name(Encoding encoding);
};

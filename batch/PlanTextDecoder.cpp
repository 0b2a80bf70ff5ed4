#include "batch/PlanTextDecoder.h"

#include "base/Exception.h"

#include <QStringDecoder>

namespace {

// Stateless: a lead byte at the very end is an error, not something held back for more input.
bool TryDecode(QStringDecoder decoder, const QByteArray& bytes, QString* text)
{
    *text = decoder.decode(bytes);
    return decoder.isValid() && !decoder.hasError() && !text->contains(QChar::ReplacementCharacter);
}

} // namespace

QString PlanTextDecoder::Decode(const QByteArray& bytes, Encoding* encoding)
{
    Encoding found = Encoding::Utf8;
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
        found = Encoding::Utf8Bom;
    }
    QString text;
    if (!TryDecode(QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless), body, &text)) {
        // Qt 6.4 names no GBK encoding of its own; the decoder by name reaches ICU.
        if (found == Encoding::Utf8Bom
            || !TryDecode(QStringDecoder("GBK", QStringDecoder::Flag::Stateless), body, &text)) {
            throw Exception(QStringLiteral("计划文件的编码无法识别：既不是 UTF-8 也不是 GBK。"
                                           "请在电子表格中另存为“CSV UTF-8（逗号分隔）”后重试。"));
        }
        found = Encoding::Gbk;
    }
    if (encoding)
        *encoding = found;
    return text;
}

QString PlanTextDecoder::Name(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8（带 BOM）");
    case Encoding::Gbk:
        return QStringLiteral("GBK");
    case Encoding::Utf8:
        break;
    }
    return QStringLiteral("UTF-8");
}

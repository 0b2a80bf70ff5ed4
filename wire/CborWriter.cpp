/*
 * Encodes values as CBOR straight into the byte array the writer holds by reference. putHead picks
 * the shortest head for a major type and its argument, and the typed writers build on writeHead
 * and put. writeValue dispatches on a QVariant's type and recurses into lists up to
 * WireCodec::MaxValueDepth. It reports unsupported types, and unsigned values beyond qint64,
 * through *error. Bytes already appended for earlier list items stay in out when it fails, so a
 * caller that must undo them truncates, as RowPacketWriter::append does.
 */
#include "wire/CborWriter.h"

#include "wire/WireCodec.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// Writes an item's head (at most 9 bytes) to `to`; returns its length.
qsizetype putHead(char* to, quint8 major, quint64 value)
{
    // The major type fills the top three bits; for example, major 3 (text) gives 0x60.
    const char type = char(major << 5);
    // Arguments below 24 fit in the low five bits, so a text of length 5 is the single byte 0x65.
    if (value < 24) {
        to[0] = char(type | char(value));
        return 1;
    }
    // From 24 to 255 the head is info 24 plus one byte: the unsigned integer 200 becomes 0x18
    // 0xC8.
    if (value <= 0xff) {
        to[0] = char(type | 24);
        to[1] = char(value);
        return 2;
    }
    if (value <= 0xffff) {
        to[0] = char(type | 25);
        qToBigEndian(quint16(value), to + 1);
        return 3;
    }
    if (value <= 0xffffffffu) {
        to[0] = char(type | 26);
        qToBigEndian(quint32(value), to + 1);
        return 5;
    }
    // Anything above 32 bits takes info 27 and eight big-endian bytes, the 9-byte maximum.
    to[0] = char(type | 27);
    qToBigEndian(value, to + 1);
    return 9;
}

} // namespace

void CborWriter::writeHead(quint8 major, quint64 value)
{
    char head[9];
    const qsizetype length = putHead(head, major, value);
    // A one-byte head, the most common case, is appended as a single char rather than through
    // put().
    if (length == 1)
        out.append(head[0]);
    else
        put(head, length);
}

// QByteArray::append(const char*, qsizetype) goes through the general insert(): several times the
// cost of these few bytes.
void CborWriter::put(const char* bytes, qsizetype length)
{
    const qsizetype at = out.size();
    out.resize(at + length);
    std::memcpy(out.data() + at, bytes, size_t(length));
}

void CborWriter::writeInteger(qint64 value)
{
    // CBOR's major 1 stores -1 - n, so -5 is written with argument 4 as 0x24; for the qint64
    // minimum the argument is the qint64 maximum, which does not overflow.
    if (value >= 0)
        writeHead(0, quint64(value));
    else
        writeHead(1, quint64(-1 - value));
}

void CborWriter::writeInt32(qint32 value)
{
    writeInteger(value);
}

void CborWriter::writeInt64(qint64 value)
{
    // Tag 6 fits in the head byte (0xC6), so every 64-bit integer costs one extra byte.
    writeHead(6, Int64Tag);
    writeInteger(value);
}

void CborWriter::writeDouble(double value)
{
    // 0xFB is major 7 with info 27, a double-precision float; its IEEE bits follow big-endian.
    char buf[9] = { char(0xfb) };
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToBigEndian(bits, buf + 1);
    put(buf, sizeof buf);
}

// ASCII, nearly every text on the wire, is written in place: its UTF-8 bytes are its UTF-16 units.
void CborWriter::writeText(const QString& text)
{
    // The size is counted in UTF-16 units, which equals the UTF-8 byte count only when every unit
    // is ASCII.
    const qsizetype length = text.size();
    const QChar* units = text.constData();
    // Any unit of 0x80 or above, surrogates included, makes the byte length differ, so such text
    // is converted to UTF-8 first.
    if (std::any_of(units, units + length, [](QChar c) { return c.unicode() >= 0x80; })) {
        const QByteArray utf8 = text.toUtf8();
        writeHead(3, quint64(utf8.size()));
        put(utf8.constData(), utf8.size());
        return;
    }
    char head[9];
    // The head carries the unit count, valid here because each ASCII unit becomes exactly one
    // byte.
    const qsizetype headLength = putHead(head, 3, quint64(length));
    const qsizetype at = out.size();
    out.resize(at + headLength + length);
    char* to = out.data() + at;
    std::memcpy(to, head, size_t(headLength));
    // Each unit below 0x80 narrows to the same byte value.
    std::transform(units, units + length, to + headLength, [](QChar c) { return char(c.unicode()); });
}

void CborWriter::writeAscii(const char* text)
{
    // The text must be NUL-terminated; its bytes are copied without checking that they are ASCII.
    const size_t length = std::strlen(text);
    writeHead(3, length);
    put(text, qsizetype(length));
}

void CborWriter::writeBytes(const QByteArray& bytes)
{
    writeHead(2, quint64(bytes.size()));
    put(bytes.constData(), bytes.size());
}

bool CborWriter::writeValue(const QVariant& value, QString* error, int depth)
{
    // The top-level value has depth 0 and each nested QVariantList adds 1.
    if (depth > WireCodec::MaxValueDepth) {
        *error = QStringLiteral("value nested too deeply");
        return false;
    }
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        writeNull();
        return true;
    case QMetaType::Bool:
        writeBool(value.toBool());
        return true;
    case QMetaType::Int: // the common integer, read without a conversion
        // Read in place, with no conversion.
        writeInt32(*static_cast<const int*>(value.constData()));
        return true;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        writeInt32(value.toInt());
        return true;
    case QMetaType::LongLong:
    // UInt and Long always take the tagged 64-bit form, even when the value would fit in 32 bits.
    case QMetaType::UInt:
    case QMetaType::Long:
        writeInt64(value.toLongLong());
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // A value of 2^63 or more would wrap in toLongLong(), so it is refused.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            *error = QStringLiteral("integer beyond the 64-bit range");
            return false;
        }
        writeInt64(value.toLongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        writeDouble(value.toDouble());
        return true;
    // Strings and lists are read where the variant holds them: a copy would cost two atomic counts.
    case QMetaType::QString:
        writeText(*static_cast<const QString*>(value.constData()));
        return true;
    case QMetaType::QByteArray:
        writeBytes(*static_cast<const QByteArray*>(value.constData()));
        return true;
    case QMetaType::QStringList: {
        const auto& list = *static_cast<const QStringList*>(value.constData());
        // A QStringList is a definite-length array of texts; it nests nothing, so it needs no
        // depth check.
        startArray(quint64(list.size()));
        for (const QString& item : list)
            writeText(item);
        return true;
    }
    case QMetaType::QVariantList: {
        const auto& list = *static_cast<const QVariantList*>(value.constData());
        startArray(quint64(list.size()));
        for (const QVariant& item : list) {
            // The first failing item stops the array part-written; the items before it are already
            // in out.
            if (!writeValue(item, error, depth + 1))
                return false;
        }
        return true;
    }
    default:
        *error = QStringLiteral("a value of type %1 cannot travel").arg(QLatin1StringView(value.typeName()));
        return false;
    }
}

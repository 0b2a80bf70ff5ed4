/*
 * Decodes the low layer of CBOR from the byte array data at the cursor pos. readHead() reads an
 * item's initial byte and argument, while hasNext() and leave() walk definite containers by count
 * and indefinite ones up to the 0xff break. readText() and readBytes() gather one run or a series
 * of chunks through readString(). Every step advances pos; the first error is kept in failure, and
 * false propagates up through the callers' returns.
 */
#include "wire/CborReader.h"

#include <QFloat16>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF; the strings QCborStreamReader
// accepts. *ascii tells whether every byte was below 0x80.
bool isValidUtf8(const uchar* s, qsizetype length, bool* ascii)
{
    const uchar* end = s + length;
    // The ASCII prefix is skipped once, and where it ends also decides *ascii.
    const uchar* firstWide = std::find_if(s, end, [](uchar c) { return c >= 0x80; });
    *ascii = firstWide == end;
    for (s = firstWide; s < end;) {
        const uchar c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        qsizetype more;
        // The lead byte narrows the second byte's range: E0 needs A0..BF and F0 needs 90..BF to
        // rule out overlong forms, ED stops at 9F to exclude surrogates, and F4 stops at 8F to
        // stay below U+110000.
        uchar low = 0x80, high = 0xbf; // the range of the second byte
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        } else {
            // Bytes 80..C1 and F5..FF cannot lead a sequence.
            return false;
        }
        // end - s <= more means the lead byte and its continuation bytes do not fit: E2 with two
        // bytes left gives 2 <= 2 and fails.
        if (end - s <= more || s[1] < low || s[1] > high)
            return false;
        for (qsizetype i = 2; i <= more; ++i) {
            if ((s[i] & 0xc0) != 0x80)
                return false;
        }
        s += more + 1;
    }
    return true;
}

} // namespace

bool CborReader::fail(const QString& why)
{
    if (failure.isEmpty())
        failure = why;
    return false;
}

bool CborReader::readHead(Head* head)
{
    if (pos >= data.size())
        return fail(QStringLiteral("CBOR data ends inside an item"));
    // The top three bits are the major type and the low five the additional information; 0x83
    // gives major 4 and info 3, and info below 24 is the value itself.
    const auto first = quint8(data[pos]);
    head->major = Major(first >> 5);
    head->info = first & 0x1f;
    head->value = head->info;
    ++pos;
    if (head->info < 24)
        return true;
    if (head->info <= 27) {
        // Info 24 to 27 selects a big-endian argument of 1, 2, 4 or 8 bytes; 0x19 (info 25) reads
        // two.
        const qsizetype size = qsizetype(1) << (head->info - 24);
        if (data.size() - pos < size)
            return fail(QStringLiteral("CBOR data ends inside an item"));
        const char* at = data.data() + pos;
        pos += size;
        switch (size) {
        case 1:
            head->value = quint8(*at);
            return true;
        case 2:
            head->value = qFromBigEndian<quint16>(at);
            return true;
        case 4:
            head->value = qFromBigEndian<quint32>(at);
            return true;
        default:
            head->value = qFromBigEndian<quint64>(at);
            return true;
        }
    }
    if (head->info <= 30)
        return fail(QStringLiteral("reserved CBOR item head %1").arg(first));
    // Info 31 passes for the other majors with value 31, which includes the 0xff break.
    if (head->major == Unsigned || head->major == Negative || head->major == Tag)
        return fail(QStringLiteral("CBOR item head %1 has no indefinite length").arg(first));
    return true;
}

bool CborReader::hasNext(Container& container)
{
    // An indefinite container ends at the 0xff break or at the end of data, and leave() tells
    // these two apart; a definite one counts its items down from left.
    if (container.indefinite)
        return pos < data.size() && quint8(data[pos]) != 0xff;
    if (container.left == 0)
        return false;
    --container.left;
    return true;
}

bool CborReader::leave(const Container& container)
{
    if (!container.indefinite)
        return true;
    if (pos >= data.size())
        return fail(QStringLiteral("CBOR data ends inside a container"));
    ++pos; // hasNext() saw the break
    return true;
}

// A string of the head's major type: one run of bytes, or definite chunks of that type up to a break.
template <class Append> bool CborReader::readString(const Head& head, Append append)
{
    auto run = [&](quint64 length) {
        // Compared as quint64 before narrowing, so a huge 8-byte length fails here instead of
        // overflowing pos.
        if (length > quint64(bytesLeft()))
            return fail(QStringLiteral("CBOR string longer than its data"));
        const char* bytes = data.data() + pos;
        pos += qsizetype(length);
        return append(bytes, qsizetype(length));
    };
    if (!head.indefinite())
        return run(head.value);
    for (;;) {
        Head chunk;
        if (!readHead(&chunk))
            return false;
        if (chunk.isBreak())
            return true;
        // Each chunk must be a definite string of the same major type; a nested indefinite chunk
        // is rejected.
        if (chunk.major != head.major || chunk.indefinite())
            return fail(QStringLiteral("malformed CBOR string chunk"));
        if (!run(chunk.value))
            return false;
    }
}

bool CborReader::readText(const Head& head, QString* out)
{
    out->clear();
    return readString(head, [this, out](const char* bytes, qsizetype length) {
        bool ascii = false;
        // Each chunk is checked on its own, so a character split across two chunks fails.
        if (!isValidUtf8(reinterpret_cast<const uchar*>(bytes), length, &ascii))
            return fail(QStringLiteral("invalid UTF-8 in a CBOR text string"));
        // ASCII widens as Latin-1 does, cheaper than the UTF-8 decoder.
        const QString chunk
            = ascii && length > 0 ? QString::fromLatin1(bytes, length) : QString::fromUtf8(bytes, length);
        if (out->isEmpty())
            *out = chunk;
        else
            out->append(chunk);
        return true;
    });
}

bool CborReader::readBytes(const Head& head, QByteArray* out)
{
    out->clear();
    return readString(head, [out](const char* bytes, qsizetype length) {
        // A chunk, also an empty one, makes the array empty rather than null, as QCborStreamReader does.
        if (out->isEmpty())
            *out = QByteArray(bytes, length);
        else
            out->append(bytes, length);
        return true;
    });
}

double CborReader::floatValue(const Head& head)
{
    // The raw bits come from readHead(): info 25 holds a half, 26 a single, and any other info is
    // read as the eight bytes of a double.
    switch (head.info) {
    case 25: {
        const auto bits = quint16(head.value);
        qfloat16 half;
        std::memcpy(static_cast<void*>(&half), &bits, sizeof bits); // qfloat16 is its 16 bits
        return double(half);
    }
    case 26: {
        const auto bits = quint32(head.value);
        float single;
        std::memcpy(&single, &bits, sizeof bits);
        return double(single);
    }
    default: {
        double value;
        std::memcpy(&value, &head.value, sizeof value);
        return value;
    }
    }
}

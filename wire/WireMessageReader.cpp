/*
 * Decodes one CBOR map payload into a WireMessage, reading items one by one from the CborReader r.
 * read() walks the map's keys and hands each one to readEntry(), which picks a typed reader for
 * it. Every free-form value goes through the readValue() template, whose target decides where the
 * value lands: a single variant, a list, or the row sink. That lets one decoder fill results,
 * arguments and rows. The `values` counter is shared by every readValue() call and bounds the
 * whole message. fail() keeps only the first error, so the outermost caller sees the original
 * cause.
 */
#include "wire/WireMessageReader.h"

#include "wire/CborWriter.h"
#include "wire/WireCodec.h"
#include "wire/WireRowCollector.h"

#include <algorithm>
#include <limits>

namespace {

using Type = WireMessage::Type;
using Major = CborReader::Major;

// Lists every type, so a received name can be matched against WireMessage::typeName().
constexpr Type AllTypes[] = { Type::Hello, Type::Welcome, Type::Refused, Type::Call, Type::Result,
    Type::Error, Type::Rows, Type::Table, Type::Stream };

// Takes one decoded value into a variant: the values of calls and results.
struct VariantTarget {
    // Each add call replaces the variant's value rather than adding to it.
    QVariant* out;

    void addNull() { *out = QVariant(); }
    void addInt(qint32 value) { *out = value; }
    void addLongLong(qint64 value) { *out = qlonglong(value); }
    void addReal(double value) { *out = value; }
    void addBool(bool value) { *out = value; }
    void addText(QString&& value) { *out = std::move(value); }
    void addBytes(QByteArray&& value) { *out = std::move(value); }
    void addList(QVariantList&& value) { *out = std::move(value); }
};

// Appends each decoded value to a list, made in place.
struct ListTarget {
    QVariantList* list;

    void addNull() { list->emplaceBack(); }
    void addInt(qint32 value) { list->emplaceBack(value); }
    void addLongLong(qint64 value) { list->emplaceBack(qlonglong(value)); }
    void addReal(double value) { list->emplaceBack(value); }
    void addBool(bool value) { list->emplaceBack(value); }
    void addText(QString&& value) { list->emplaceBack(std::move(value)); }
    void addBytes(QByteArray&& value) { list->emplaceBack(std::move(value)); }
    void addList(QVariantList&& value) { list->emplaceBack(std::move(value)); }
};

} // namespace

WireMessageReader::WireMessageReader(QByteArrayView payload, WireRowSink* sink)
    : r(payload)
    , sink(sink)
{
}

bool WireMessageReader::read(WireMessage* m)
{
    Head head;
    // A payload that cannot be read as a head at all is reported as "not a map", not as a CBOR
    // error.
    if (!r.readHead(&head) || head.major != Major::Map)
        return fail(QStringLiteral("a message must be a map"));
    CborReader::Container map = CborReader::enter(head);
    // One bit per key already read, in the same bits as WireKeys::of().
    quint16 seen = 0;
    QString typeName;
    QString keyText;
    while (r.hasNext(map)) {
        if (!readText(&keyText))
            return false;
        const WireKeys::Key key = WireKeys::find(keyText);
        if (!key)
            return fail(QStringLiteral("unknown key \"%1\"").arg(keyText));
        if (seen & key)
            return fail(QStringLiteral("duplicate key \"%1\"").arg(keyText));
        seen |= key;
        if (!readEntry(key, m, &typeName))
            return false;
    }
    if (!r.leave(map))
        return failCbor();
    if (r.bytesLeft() != 0)
        return fail(QStringLiteral("bytes after the message"));
    if (!(seen & WireKeys::KeyType))
        return fail(QStringLiteral("message without a type"));
    // The type key may appear anywhere in the map, so the key set can only be checked once the map
    // is done. For example, a Call without args has Type|Id|Operation, which is not equal to the
    // four keys of(Call) requires.
    if (seen != WireKeys::of(m->type))
        return fail(QStringLiteral("a \"%1\" message with the wrong keys").arg(typeName));
    return true;
}

bool WireMessageReader::fail(const QString& message)
{
    // Inner readers fail first with the precise reason. Outer callers that fail again must not
    // overwrite it.
    if (error.isEmpty())
        error = message;
    return false;
}

bool WireMessageReader::failCbor()
{
    return fail(r.error().isEmpty() ? QStringLiteral("malformed CBOR") : r.error());
}

bool WireMessageReader::readEntry(WireKeys::Key key, WireMessage* m, QString* typeName)
{
    switch (key) {
    case WireKeys::KeyType:
        return readType(m, typeName);
    case WireKeys::KeyId:
        return readId(&m->id);
    case WireKeys::KeyGuid:
        return readText(&m->guid);
    case WireKeys::KeyOperation:
        return readText(&m->operation);
    case WireKeys::KeyMessage:
        return readText(&m->message);
    case WireKeys::KeyResult: {
        VariantTarget result { &m->result };
        // A result begins at depth 0 and args at depth 1, so a top-level array in either enters at
        // depth 1. Each nested array adds one, up to MaxValueDepth.
        return readValue(result, 0);
    }
    case WireKeys::KeyArgs:
        return readList(&m->args, 1);
    case WireKeys::KeyRows:
        return readRows(&m->rows);
    case WireKeys::KeyFields:
        return readFields(&m->fields);
    case WireKeys::KeyRowsSent:
        return readCount(&m->rowsSent);
    case WireKeys::KeyStreamSize:
        return readCount(&m->streamSize);
    }
    return fail(QStringLiteral("unknown key"));
}

bool WireMessageReader::readType(WireMessage* m, QString* typeName)
{
    if (!readText(typeName))
        return false;
    for (Type t : AllTypes) {
        if (*typeName == WireMessage::typeName(t)) {
            m->type = t;
            return true;
        }
    }
    return fail(QStringLiteral("unknown message type \"%1\"").arg(*typeName));
}

bool WireMessageReader::readText(QString* out)
{
    Head head;
    if (!r.readHead(&head))
        return failCbor();
    if (head.major != Major::Text)
        return fail(QStringLiteral("text expected"));
    return r.readText(head, out) || failCbor();
}

bool WireMessageReader::readId(qint32* out)
{
    Head head;
    if (!r.readHead(&head))
        return failCbor();
    if (head.major != Major::Unsigned)
        return fail(QStringLiteral("an id must be a non-negative integer"));
    // Negative numbers arrive with major Negative and are refused above. This check caps the id at
    // 2147483647.
    if (head.value > quint64(std::numeric_limits<qint32>::max()))
        return fail(QStringLiteral("id out of range"));
    *out = qint32(head.value);
    return true;
}

bool WireMessageReader::readCount(qint64* out)
{
    Head head;
    if (!r.readHead(&head))
        return failCbor();
    // A count may be wrapped in the 64-bit tag or sent as a plain unsigned integer.
    if (head.major == Major::Tag) {
        if (head.value != CborWriter::Int64Tag)
            return fail(QStringLiteral("unknown tag"));
        if (!r.readHead(&head))
            return failCbor();
    }
    if (head.major != Major::Unsigned)
        return fail(QStringLiteral("a count must be a non-negative integer"));
    if (head.value > quint64(std::numeric_limits<qint64>::max()))
        return fail(QStringLiteral("count out of range"));
    *out = qint64(head.value);
    return true;
}

// A plain integer must fit 32 bits; with our tag, 64 bits.
template <class Target> bool WireMessageReader::readInteger(const Head& head, Target& out, bool wide)
{
    // For Negative the same cap bounds the result: a narrow argument of 2147483647 gives -1 -
    // 2147483647 = -2147483648, the smallest qint32.
    const quint64 limit
        = wide ? quint64(std::numeric_limits<qint64>::max()) : quint64(std::numeric_limits<qint32>::max());
    if (head.major != Major::Unsigned && head.major != Major::Negative)
        return fail(QStringLiteral("integer expected"));
    if (head.value > limit)
        return fail(QStringLiteral("integer out of range"));
    // A negative integer's argument n stands for -1 - n.
    const qint64 value = head.major == Major::Unsigned ? qint64(head.value) : -1 - qint64(head.value);
    if (wide)
        out.addLongLong(value);
    else
        out.addInt(qint32(value));
    return true;
}

// Target: VariantTarget or a row sink.
template <class Target> bool WireMessageReader::readValue(Target& out, int depth)
{
    // Counted before the head is read, so every item in the message counts toward the limit:
    // scalars, each array, and each row value.
    if (++values > WireCodec::MaxValues)
        return fail(QStringLiteral("more than %1 values in one message").arg(WireCodec::MaxValues));
    Head head;
    if (!r.readHead(&head))
        return failCbor();
    switch (head.major) {
    case Major::Unsigned:
    case Major::Negative:
        return readInteger(head, out, false);
    case Major::Tag:
        if (head.value != CborWriter::Int64Tag)
            return fail(QStringLiteral("unknown tag"));
        if (!r.readHead(&head))
            return failCbor();
        return readInteger(head, out, true);
    case Major::Bytes: {
        QByteArray bytes;
        if (!r.readBytes(head, &bytes))
            return failCbor();
        out.addBytes(std::move(bytes));
        return true;
    }
    case Major::Text: {
        QString text;
        if (!r.readText(head, &text))
            return failCbor();
        out.addText(std::move(text));
        return true;
    }
    case Major::Array: {
        QVariantList list;
        if (!readList(head, &list, depth + 1))
            return false;
        out.addList(std::move(list));
        return true;
    }
    case Major::Map:
        return fail(QStringLiteral("a value cannot be a map"));
    case Major::Simple:
        // The standard CBOR simple codes: 20 false, 21 true, 22 null, 25 to 27 half, single and
        // double precision floats, and 31 the break that closes an indefinite container.
        switch (head.info) {
        case 20:
        case 21:
            out.addBool(head.info == 21);
            return true;
        case 22:
            out.addNull();
            return true;
        case 25:
        case 26:
        case 27:
            out.addReal(CborReader::floatValue(head));
            return true;
        case 31:
            return fail(QStringLiteral("a break where a value belongs"));
        default:
            return fail(QStringLiteral("unsupported simple value"));
        }
    }
    return fail(QStringLiteral("unsupported value"));
}

bool WireMessageReader::enterArray(const Head& head, int depth, CborReader::Container* array)
{
    if (head.major != Major::Array)
        return fail(QStringLiteral("array expected"));
    // Depth counts arrays only. Reaching level 17 fails before anything inside is read.
    if (depth > WireCodec::MaxValueDepth)
        return fail(QStringLiteral("values nested too deeply"));
    *array = CborReader::enter(head);
    return true;
}

bool WireMessageReader::readArrayHead(Head* head)
{
    return r.readHead(head) || failCbor();
}

bool WireMessageReader::readList(const Head& head, QVariantList* out, int depth)
{
    CborReader::Container array;
    if (!enterArray(head, depth, &array))
        return false;
    // Never trusts a count further than the bytes that could hold its items.
    if (!array.indefinite)
        out->reserve(qsizetype(std::min<quint64>(array.left, quint64(r.bytesLeft()))));
    ListTarget items { out };
    while (r.hasNext(array)) {
        if (!readValue(items, depth))
            return false;
    }
    return r.leave(array) || failCbor();
}

bool WireMessageReader::readList(QVariantList* out, int depth)
{
    Head head;
    return readArrayHead(&head) && readList(head, out, depth);
}

bool WireMessageReader::readRows(QList<QVariantList>* out)
{
    // With a sink the rows bypass out, but rowCount and rowWidth are still updated.
    if (sink)
        return readRowsInto(*sink);
    WireRowCollector rows;
    if (!readRowsInto(rows))
        return false;
    *out = std::move(rows.rows);
    return true;
}

// Rows are arrays of values, all of the same length.
bool WireMessageReader::readRowsInto(WireRowSink& out)
{
    Head head;
    CborReader::Container rows;
    // The rows array is at depth 1 and each row at depth 2, so an array inside a row value enters
    // at depth 3.
    if (!readArrayHead(&head) || !enterArray(head, 1, &rows))
        return false;
    while (r.hasNext(rows)) {
        CborReader::Container row;
        if (!readArrayHead(&head) || !enterArray(head, 2, &row))
            return false;
        // The row is opened before its values are read. A row refused midway may already be partly
        // in the sink.
        out.startRow();
        qsizetype width = 0;
        while (r.hasNext(row)) {
            if (!readValue(out, 2))
                return false;
            ++width;
        }
        if (!r.leave(row))
            return failCbor();
        // The first row sets the width that every later row must match: widths 3 then 2 fail. An
        // empty rows array leaves rowCount 0 and rowWidth -1.
        if (rowWidth >= 0 && width != rowWidth)
            return fail(QStringLiteral("rows of different lengths"));
        rowWidth = width;
        ++rowCount;
    }
    return r.leave(rows) || failCbor();
}

bool WireMessageReader::readFields(QStringList* out)
{
    Head head;
    CborReader::Container fields;
    // Each field name must be a text item; any other item fails in readText().
    if (!readArrayHead(&head) || !enterArray(head, 1, &fields))
        return false;
    while (r.hasNext(fields)) {
        QString name;
        if (!readText(&name))
            return false;
        out->append(name);
    }
    return r.leave(fields) || failCbor();
}

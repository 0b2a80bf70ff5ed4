#include "wire/WireMessageReader.h"

#include "wire/CborWriter.h"
#include "wire/WireCodec.h"
#include "wire/WireRowCollector.h"

#include <algorithm>
#include <limits>

namespace {

using Type = WireMessage::Type;

constexpr Type AllTypes[] = { Type::Hello, Type::Welcome, Type::Refused, Type::Call, Type::Result,
    Type::Error, Type::Rows, Type::Table, Type::Stream };

// Takes one decoded value into a variant: the values of calls and results.
struct VariantTarget {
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

} // namespace

WireMessageReader::WireMessageReader(QByteArrayView payload, WireRowSink* sink)
    : r(payload.data(), payload.size())
    , size(payload.size())
    , sink(sink)
{
}

bool WireMessageReader::read(WireMessage* m)
{
    if (r.type() != QCborStreamReader::Map)
        return fail(QStringLiteral("a message must be a map"));
    if (!r.enterContainer())
        return failCbor();
    quint16 seen = 0;
    QString typeName;
    QString keyText;
    while (r.hasNext()) {
        const qint64 at = r.currentOffset();
        if (!readText(&keyText))
            return false;
        const WireKeys::Key key = WireKeys::find(keyText);
        if (!key)
            return fail(QStringLiteral("unknown key \"%1\"").arg(keyText));
        if (seen & key)
            return fail(QStringLiteral("duplicate key \"%1\"").arg(keyText));
        seen |= key;
        if (!readEntry(key, m, &typeName) || !advanced(at))
            return false;
    }
    if (r.lastError() != QCborError::NoError)
        return failCbor();
    if (!r.leaveContainer())
        return failCbor();
    if (r.currentOffset() != size)
        return fail(QStringLiteral("bytes after the message"));
    if (!(seen & WireKeys::KeyType))
        return fail(QStringLiteral("message without a type"));
    if (seen != WireKeys::of(m->type))
        return fail(QStringLiteral("a \"%1\" message with the wrong keys").arg(typeName));
    return true;
}

bool WireMessageReader::fail(const QString& message)
{
    if (error.isEmpty())
        error = message;
    return false;
}

bool WireMessageReader::failCbor()
{
    const QCborError e = r.lastError();
    return fail(e == QCborError::NoError ? QStringLiteral("malformed CBOR") : e.toString());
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
    if (r.type() != QCborStreamReader::String)
        return fail(QStringLiteral("text expected"));
    out->clear();
    auto chunk = r.readString();
    while (chunk.status == QCborStreamReader::Ok) {
        if (out->isEmpty())
            *out = std::move(chunk.data);
        else
            out->append(chunk.data);
        chunk = r.readString();
    }
    return ended(chunk.status);
}

// Qt 6.4 reports the end of a string even when the item after it is broken (a stray break
// code, say), and then stays on the string for ever: only lastError() tells.
bool WireMessageReader::ended(QCborStreamReader::StringResultCode status)
{
    return (status == QCborStreamReader::EndOfString && r.lastError() == QCborError::NoError) || failCbor();
}

bool WireMessageReader::readBytes(QByteArray* out)
{
    out->clear();
    auto chunk = r.readByteArray();
    while (chunk.status == QCborStreamReader::Ok) {
        if (out->isEmpty())
            *out = std::move(chunk.data);
        else
            out->append(chunk.data);
        chunk = r.readByteArray();
    }
    return ended(chunk.status);
}

bool WireMessageReader::readId(qint32* out)
{
    if (r.type() != QCborStreamReader::UnsignedInteger)
        return fail(QStringLiteral("an id must be a non-negative integer"));
    const quint64 value = r.toUnsignedInteger();
    if (value > quint64(std::numeric_limits<qint32>::max()))
        return fail(QStringLiteral("id out of range"));
    *out = qint32(value);
    return next();
}

bool WireMessageReader::readCount(qint64* out)
{
    if (r.type() == QCborStreamReader::Tag) {
        if (r.toTag() != QCborTag(CborWriter::Int64Tag))
            return fail(QStringLiteral("unknown tag"));
        if (!next())
            return false;
    }
    if (r.type() != QCborStreamReader::UnsignedInteger)
        return fail(QStringLiteral("a count must be a non-negative integer"));
    const quint64 value = r.toUnsignedInteger();
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return fail(QStringLiteral("count out of range"));
    *out = qint64(value);
    return next();
}

// A plain integer must fit 32 bits; with our tag, 64 bits.
template <class Target> bool WireMessageReader::readInteger(Target& out, bool wide)
{
    const quint64 limit
        = wide ? quint64(std::numeric_limits<qint64>::max()) : quint64(std::numeric_limits<qint32>::max());
    qint64 value;
    if (r.type() == QCborStreamReader::UnsignedInteger) {
        const quint64 u = r.toUnsignedInteger();
        if (u > limit)
            return fail(QStringLiteral("integer out of range"));
        value = qint64(u);
    } else if (r.type() == QCborStreamReader::NegativeInteger) {
        // The absolute value; 0 stands for -2^64.
        const quint64 magnitude = quint64(r.toNegativeInteger());
        if (magnitude == 0 || magnitude > limit + 1)
            return fail(QStringLiteral("integer out of range"));
        value = qint64(~magnitude + 1);
    } else {
        return fail(QStringLiteral("integer expected"));
    }
    if (wide)
        out.addLongLong(value);
    else
        out.addInt(qint32(value));
    return next();
}

// Target: VariantTarget or a row sink.
template <class Target> bool WireMessageReader::readValue(Target& out, int depth)
{
    if (++values > WireCodec::MaxValues)
        return fail(QStringLiteral("more than %1 values in one message").arg(WireCodec::MaxValues));
    switch (r.type()) {
    case QCborStreamReader::UnsignedInteger:
    case QCborStreamReader::NegativeInteger:
        return readInteger(out, false);
    case QCborStreamReader::Tag:
        if (r.toTag() != QCborTag(CborWriter::Int64Tag))
            return fail(QStringLiteral("unknown tag"));
        return next() && readInteger(out, true);
    case QCborStreamReader::ByteArray: {
        QByteArray bytes;
        if (!readBytes(&bytes))
            return false;
        out.addBytes(std::move(bytes));
        return true;
    }
    case QCborStreamReader::String: {
        QString text;
        if (!readText(&text))
            return false;
        out.addText(std::move(text));
        return true;
    }
    case QCborStreamReader::Array: {
        QVariantList list;
        if (!readList(&list, depth + 1))
            return false;
        out.addList(std::move(list));
        return true;
    }
    case QCborStreamReader::SimpleType:
        if (r.isNull())
            out.addNull();
        else if (r.isBool())
            out.addBool(r.toBool());
        else
            return fail(QStringLiteral("unsupported simple value"));
        return next();
    case QCborStreamReader::Float16:
        out.addReal(double(r.toFloat16()));
        return next();
    case QCborStreamReader::Float:
        out.addReal(double(r.toFloat()));
        return next();
    case QCborStreamReader::Double:
        out.addReal(r.toDouble());
        return next();
    case QCborStreamReader::Map:
        return fail(QStringLiteral("a value cannot be a map"));
    case QCborStreamReader::Invalid:
        return failCbor();
    }
    return fail(QStringLiteral("unsupported value"));
}

bool WireMessageReader::enterArray(int depth)
{
    if (r.type() != QCborStreamReader::Array)
        return fail(QStringLiteral("array expected"));
    if (depth > WireCodec::MaxValueDepth)
        return fail(QStringLiteral("values nested too deeply"));
    return r.enterContainer() || failCbor();
}

bool WireMessageReader::leaveArray()
{
    return (r.lastError() == QCborError::NoError && r.leaveContainer()) || failCbor();
}

// Never trusts a length header further than the bytes that could hold its items.
qsizetype WireMessageReader::reserveFor() const
{
    if (!r.isLengthKnown())
        return 0;
    return qsizetype(std::min<quint64>(r.length(), quint64(size - r.currentOffset())));
}

bool WireMessageReader::readList(QVariantList* out, int depth)
{
    if (r.type() == QCborStreamReader::Array)
        out->reserve(reserveFor());
    if (!enterArray(depth))
        return false;
    while (r.hasNext()) {
        QVariant item;
        VariantTarget target { &item };
        const qint64 at = r.currentOffset();
        if (!readValue(target, depth) || !advanced(at))
            return false;
        out->append(std::move(item));
    }
    return leaveArray();
}

bool WireMessageReader::readRows(QList<QVariantList>* out)
{
    if (sink)
        return readRowsInto(*sink);
    WireRowCollector rows;
    if (r.type() == QCborStreamReader::Array)
        rows.rows.reserve(reserveFor());
    if (!readRowsInto(rows))
        return false;
    *out = std::move(rows.rows);
    return true;
}

// Rows are arrays of values, all of the same length.
bool WireMessageReader::readRowsInto(WireRowSink& out)
{
    if (!enterArray(1))
        return false;
    while (r.hasNext()) {
        const qint64 rowAt = r.currentOffset();
        if (!enterArray(2))
            return false;
        out.startRow();
        qsizetype width = 0;
        while (r.hasNext()) {
            const qint64 at = r.currentOffset();
            if (!readValue(out, 2) || !advanced(at))
                return false;
            ++width;
        }
        if (!leaveArray() || !advanced(rowAt))
            return false;
        if (rowWidth >= 0 && width != rowWidth)
            return fail(QStringLiteral("rows of different lengths"));
        rowWidth = width;
        ++rowCount;
    }
    return leaveArray();
}

bool WireMessageReader::readFields(QStringList* out)
{
    if (!enterArray(1))
        return false;
    while (r.hasNext()) {
        QString name;
        const qint64 at = r.currentOffset();
        if (!readText(&name) || !advanced(at))
            return false;
        out->append(name);
    }
    return leaveArray();
}

bool WireMessageReader::next()
{
    return (r.next() && r.lastError() == QCborError::NoError) || failCbor();
}

// Every item takes at least one byte; a reader that stands still would loop for ever.
bool WireMessageReader::advanced(qint64 before)
{
    return (r.lastError() == QCborError::NoError && r.currentOffset() > before) || failCbor();
}

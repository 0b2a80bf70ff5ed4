/*
 * Turns the bytes received so far into frames, and messages and chunks into frames. parse() first
 * checks the header and the kind byte, and only then waits for the rest of the frame. A chunk's
 * payload is copied as it is. A message payload goes through decode(), which runs
 * WireMessageReader and copies its row count and width into Parsed. Every encoder builds its frame
 * in place: beginFrame() appends a zero length and the kind byte, the content is appended, and
 * endFrame() patches in the real length.
 */
#include "wire/WireCodec.h"

#include "wire/CborWriter.h"
#include "wire/WireMessageReader.h"
#include "wire/WireMessageWriter.h"

#include <QtEndian>
#include <algorithm>

namespace {

// Room for a call or its reply without growing the frame as it is written.
constexpr qsizetype InitialFrameCapacity = 512;

bool decode(QByteArrayView payload, WireRowSink* sink, WireCodec::Parsed* p)
{
    // Starts from a default message, so a Parsed that is filled again keeps nothing from an
    // earlier frame.
    p->message = WireMessage();
    WireMessageReader reader(payload, sink);
    if (reader.read(&p->message)) {
        p->rowCount = reader.rowCount;
        p->rowWidth = reader.rowWidth;
        return true;
    }
    p->error = reader.error;
    p->message = WireMessage(); // a refused message is never half used
    return false;
}

} // namespace

WireCodec::Parsed WireCodec::parse(QByteArrayView data, WireRowSink* rows, qsizetype maxFrameSize)
{
    Parsed p;
    // The four length bytes and the kind byte must both be present before either can be checked.
    // With fewer than 5 bytes the result is Incomplete and consumed is 0.
    if (data.size() < HeaderSize + 1)
        return p;
    const quint32 length = qFromBigEndian<quint32>(data.data());
    const qsizetype limit = std::min(maxFrameSize, MaxFrameSize);
    // A length of 0 would leave no room for the kind byte. An oversized length is refused before
    // the body arrives: with maxFrameSize 1024, a header announcing 2000 is already a BadFrame.
    if (length < 1 || length > quint64(limit)) {
        p.status = Parsed::Status::BadFrame;
        p.error = QStringLiteral("frame length %1 outside 1..%2").arg(length).arg(limit);
        return p;
    }
    const quint8 kind = quint8(data[HeaderSize]);
    if (kind != quint8(FrameKind::Message) && kind != quint8(FrameKind::Chunk)) {
        p.status = Parsed::Status::BadFrame;
        p.error = QStringLiteral("unknown frame kind %1").arg(kind);
        return p;
    }
    // A whole frame is HeaderSize + length bytes, so a length of 10 needs 14 bytes in data.
    if (data.size() < HeaderSize + qsizetype(length))
        return p;
    p.kind = FrameKind(kind);
    p.consumed = HeaderSize + qsizetype(length);
    // The payload skips the kind byte: it is length - 1 bytes starting at offset 5.
    const QByteArrayView payload = data.sliced(HeaderSize + 1, qsizetype(length) - 1);
    if (p.kind == FrameKind::Chunk) {
        p.chunk = payload.toByteArray();
        p.status = Parsed::Status::Complete;
    } else if (decode(payload, rows, &p)) {
        p.status = Parsed::Status::Complete;
    } else {
        p.status = Parsed::Status::BadMessage;
    }
    return p;
}

// Passes no sink, so a Rows message's rows land in message.rows; the row count and width are
// dropped.
bool WireCodec::decodeMessage(QByteArrayView payload, WireMessage* message, QString* error)
{
    Parsed p;
    const bool ok = decode(payload, nullptr, &p);
    *message = std::move(p.message);
    *error = std::move(p.error);
    return ok;
}

bool WireCodec::encodeMessage(const WireMessage& message, QByteArray* frame, QString* error)
{
    frame->clear();
    frame->reserve(InitialFrameCapacity);
    beginFrame(*frame, FrameKind::Message);
    CborWriter writer(*frame);
    // The frame was cleared above, so it starts at offset 0. endFrame() runs only if every value
    // could be written.
    return WireMessageWriter::write(writer, message, error) && endFrame(*frame, 0, error);
}

QByteArray WireCodec::encodeChunk(QByteArrayView bytes)
{
    QByteArray frame;
    frame.reserve(HeaderSize + 1 + bytes.size());
    beginFrame(frame, FrameKind::Chunk);
    frame.append(bytes);
    QString ignored;
    // The size check is skipped here, so the caller must keep bytes.size() below MaxFrameSize. For
    // 10 bytes the length written is 11: the kind byte plus the bytes.
    endFrame(frame, 0, &ignored);
    return frame;
}

QByteArray WireCodec::errorFrame(qint32 id, const QString& message)
{
    WireMessage m;
    m.type = WireMessage::Type::Error;
    m.id = id;
    // Keeps at most 65536 UTF-16 units, which encode to far less than MaxFrameSize, so the result
    // of encodeMessage() can be ignored.
    m.message = message.left(64 * 1024);
    QByteArray frame;
    QString ignored;
    encodeMessage(m, &frame, &ignored);
    return frame;
}

void WireCodec::beginFrame(QByteArray& out, FrameKind kind)
{
    // The four zero bytes are a placeholder that endFrame() overwrites.
    const char header[HeaderSize + 1] = { 0, 0, 0, 0, char(kind) };
    out.append(header, sizeof header);
}

bool WireCodec::endFrame(QByteArray& out, qsizetype frameStart, QString* error)
{
    // The length counts the kind byte and the payload but not the length field itself: 4 header
    // bytes + 1 kind byte + 20 payload bytes gives 21.
    const qsizetype length = out.size() - frameStart - HeaderSize;
    if (length > MaxFrameSize) {
        *error = QStringLiteral("message of %1 bytes exceeds the frame limit").arg(length);
        return false;
    }
    // Written at frameStart, so a frame can be built after other bytes already in the same buffer.
    qToBigEndian(quint32(length), out.data() + frameStart);
    return true;
}

/*
 * Turns a row source into frames, one per nextFrame call: packets of rows while the source yields
 * them, then the closing table frame, then nothing. The state moves only from Rows to Table to
 * Done, and fail jumps straight to Done.
 */
#include "server/RowStreamReply.h"

#include "wire/WireCodec.h"

RowStreamReply::RowStreamReply(
    qint32 id, QStringList fields, NextRow next, std::function<void(const QString&)> onError)
    : id(id)
    , fields(std::move(fields))
    , next(std::move(next))
    , onError(std::move(onError))
    , packet(id)
{
}

bool RowStreamReply::nextFrame(QByteArray* frame)
{
    switch (state) {
    case State::Rows:
        return fillPacket(frame);
    case State::Table:
        state = State::Done;
        return tableFrame(frame);
    case State::Done:
        break;
    }
    return false;
}

bool RowStreamReply::fillPacket(QByteArray* frame)
{
    QString error;
    while (!packet.isFull()) {
        // A row left over from a full packet goes first into this one, without asking the source
        // for another.
        if (!rowPending) {
            row.clear();
            if (!next(row, &error)) {
                if (!error.isEmpty())
                    return fail(error, frame);
                state = State::Table;
                break;
            }
        }
        const RowPacketWriter::Append added = packet.append(row, &error);
        if (added == RowPacketWriter::Append::Failed)
            return fail(QStringLiteral("查询结果中有一行超出了通讯的限制，无法发送"), frame, error);
        // Full means the row was not added: it is kept and tried again in the next packet.
        rowPending = added == RowPacketWriter::Append::Full;
        if (rowPending)
            break;
    }
    // For example, with no rows at all, the first call moves to Table above and returns the table
    // frame straight away.
    if (packet.rowCount() == 0) // the rows ended with the last packet
        return nextFrame(frame);
    sent += packet.rowCount();
    *frame = packet.takeFrame();
    return true;
}

bool RowStreamReply::tableFrame(QByteArray* frame)
{
    WireMessage table;
    table.type = WireMessage::Type::Table;
    table.id = id;
    table.fields = fields;
    table.rowsSent = sent;
    QString error;
    if (!WireCodec::encodeMessage(table, frame, &error))
        return fail(QStringLiteral("应答超出了通讯的限制，无法发送"), frame, error);
    return true;
}

bool RowStreamReply::fail(const QString& error, QByteArray* frame, const QString& detail)
{
    state = State::Done;
    onError(detail.isEmpty() ? error : detail);
    *frame = WireCodec::errorFrame(id, error);
    return true;
}

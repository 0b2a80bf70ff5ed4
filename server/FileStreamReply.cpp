/*
 * Sends one file as a series of frames, one per nextFrame() call: a stream header carrying the
 * size, raw chunks of at most ChunkSize bytes, then the call's result. After that, nextFrame()
 * returns false. An empty file goes straight from the header to the result.
 */
#include "server/FileStreamReply.h"

#include "wire/WireCodec.h"

FileStreamReply::FileStreamReply(qint32 id, std::unique_ptr<QFile> file, QVariantList resultArgs,
    std::function<void(const QString&)> onError)
    : id(id)
    , file(std::move(file))
    , resultArgs(std::move(resultArgs))
    , onError(std::move(onError))
{
    size = this->file->size();
}

bool FileStreamReply::nextFrame(QByteArray* frame)
{
    QString error;
    switch (state) {
    case State::Header: {
        WireMessage stream;
        stream.type = WireMessage::Type::Stream;
        stream.id = id;
        stream.streamSize = size;
        WireCodec::encodeMessage(stream, frame, &error);
        state = size > 0 ? State::Chunks : State::Result;
        return true;
    }
    case State::Chunks: {
        // A 600 KiB file goes out as chunks of 256, 256 and 88 KiB.
        const qint64 want = std::min(ChunkSize, size - sent);
        frame->clear();
        frame->reserve(WireCodec::HeaderSize + 1 + want);
        WireCodec::beginFrame(*frame, WireCodec::FrameKind::Chunk);
        const qsizetype start = frame->size();
        frame->resize(start + want);
        // The chunk is read straight into the frame after its header, so the data is never copied
        // a second time.
        if (file->read(frame->data() + start, want) != want)
            return fail(QStringLiteral("读取备份文件失败"), frame,
                QStringLiteral("reading %1 failed: %2").arg(file->fileName(), file->errorString()));
        WireCodec::endFrame(*frame, 0, &error);
        sent += want;
        if (sent == size)
            state = State::Result;
        return true;
    }
    case State::Result: {
        state = State::Done;
        // The file is closed before the result is encoded, so it is released even if encoding
        // fails.
        file.reset();
        WireMessage result;
        result.type = WireMessage::Type::Result;
        result.id = id;
        result.args = resultArgs;
        if (!WireCodec::encodeMessage(result, frame, &error))
            return fail(QStringLiteral("应答超出了通讯的限制，无法发送"), frame, error);
        return true;
    }
    case State::Done:
        break;
    }
    return false;
}

// Returns true so that the error frame is still sent; the Done state makes the next call return
// false.
bool FileStreamReply::fail(const QString& error, QByteArray* frame, const QString& detail)
{
    state = State::Done;
    onError(detail.isEmpty() ? error : detail);
    *frame = WireCodec::errorFrame(id, error);
    return true;
}

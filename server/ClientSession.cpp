#include "server/ClientSession.h"

#include "base/Platform.h"
#include "server/InputBudget.h"
#include "server/ServerLog.h"
#include "wire/WireCodec.h"

#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <poll.h>

using Status = WireCodec::Parsed::Status;

ClientSession::ClientSession(const ServerContext& context, qintptr socketDescriptor)
    : context(context)
    , descriptor(socketDescriptor)
{
}

ClientSession::~ClientSession()
{
    reply.reset(); // before the dispatcher and its account set
    context.inputBudget->give(borrowed);
}

void ClientSession::start()
{
    socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(descriptor)) {
        ServerLog::write(QStringLiteral("connection lost before it began: %1").arg(socket->errorString()));
        emit finished();
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Bounds what the socket holds for us: beyond it the kernel's window pushes back.
    socket->setReadBufferSize(OwnShare);
    peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    dispatcher = std::make_unique<CallDispatcher>(
        context, socket->peerAddress(), peer, [this] { return peerHasGone(); });
    ServerLog::write(QStringLiteral("connection from %1").arg(peer));
    openingTimer = std::make_unique<QTimer>();
    openingTimer->setSingleShot(true);
    connect(openingTimer.get(), &QTimer::timeout, this, [this] {
        refuseAndClose(QStringLiteral("未在 %1 秒内完成连接的开头").arg(context.limits.helloSeconds),
            QStringLiteral("no opening within %1 s").arg(context.limits.helloSeconds));
    });
    openingTimer->start(context.limits.helloSeconds * 1000);
    connect(socket.get(), &QTcpSocket::readyRead, this, &ClientSession::serve);
    connect(socket.get(), &QTcpSocket::bytesWritten, this, &ClientSession::serve);
    connect(socket.get(), &QTcpSocket::disconnected, this, [this] {
        reply.reset();
        emit finished();
    });
    serve();
}

void ClientSession::stop()
{
    if (!socket || closing)
        return;
    closing = true;
    if (!reply)
        socket->disconnectFromHost();
}

// Calls are answered one at a time: the next is read only when the last reply has gone out.
void ClientSession::serve()
{
    if (serving)
        return;
    const QScopedValueRollback guard(serving, true);
    for (;;) {
        pump();
        if (reply || closing || !handleNextFrame())
            return;
    }
}

// false when no whole frame is buffered (or the connection is closing).
bool ClientSession::handleNextFrame()
{
    for (;;) {
        WireCodec::Parsed parsed = WireCodec::parse(QByteArrayView(buffer).sliced(offset), nullptr,
            welcomed ? WireCodec::MaxFrameSize : OpeningFrameLimit);
        switch (parsed.status) {
        case Status::Incomplete:
            if (!readMore())
                return false;
            continue;
        case Status::BadFrame:
            refuseAndClose(QStringLiteral("收到的数据不符合通讯协议"),
                QStringLiteral("bad frame: %1").arg(parsed.error));
            return false;
        case Status::BadMessage:
            offset += parsed.consumed;
            if (!welcomed) {
                refuseAndClose(QStringLiteral("连接的开头不符合通讯协议"),
                    QStringLiteral("bad opening: %1").arg(parsed.error));
                return false;
            }
            ServerLog::write(QStringLiteral("%1 bad message: %2").arg(peer, parsed.error));
            reply = ReplySource::single(
                WireCodec::errorFrame(0, QStringLiteral("后台服务器无法识别收到的请求")));
            return true;
        case Status::Complete:
            offset += parsed.consumed;
            if (parsed.kind == WireCodec::FrameKind::Chunk) {
                refuseAndClose(QStringLiteral("收到的数据不符合通讯协议"),
                    QStringLiteral("a client does not send chunks"));
                return false;
            }
            handle(parsed.message);
            return true;
        }
    }
}

void ClientSession::handle(const WireMessage& message)
{
    if (!welcomed) {
        if (message.type != WireMessage::Type::Hello)
            refuseAndClose(QStringLiteral("连接必须以服务器类标识开始"),
                QStringLiteral("the connection must open with the server class identifier"));
        else
            openSession(message);
        return;
    }
    if (message.type != WireMessage::Type::Call) {
        ServerLog::write(
            QStringLiteral("%1 unexpected \"%2\" message").arg(peer, WireMessage::typeName(message.type)));
        reply = ReplySource::single(
            WireCodec::errorFrame(message.id, QStringLiteral("后台服务器无法处理收到的消息")));
        return;
    }
    reply = dispatcher->dispatch(message);
}

void ClientSession::openSession(const WireMessage& hello)
{
    const QUuid asked = QUuid::fromString(hello.guid);
    if (asked.isNull() || asked != context.serverGuid) {
        // Which class is served here is no business of a client that asked for another.
        refuseAndClose(QStringLiteral("后台服务器不提供所请求的服务器类"),
            QStringLiteral("server class %1 is not served here (this is %2)")
                .arg(hello.guid.left(100), context.serverGuid.toString(QUuid::WithBraces).toUpper()));
        return;
    }
    welcomed = true;
    openingTimer->stop(); // from now on a session may idle for as long as its client likes
    WireMessage welcome;
    welcome.type = WireMessage::Type::Welcome;
    QByteArray frame;
    QString ignored;
    WireCodec::encodeMessage(welcome, &frame, &ignored);
    send(frame);
}

// Sends the current reply's frames while the socket has room; the rest follows on bytesWritten.
void ClientSession::pump()
{
    while (reply && socket->bytesToWrite() < HighWater) {
        QByteArray frame;
        if (!reply->nextFrame(&frame)) {
            reply.reset();
            if (closing)
                socket->disconnectFromHost();
            break;
        }
        send(frame);
    }
}

// One frame, one write: a frame split over two writes stalls on Nagle's algorithm. While the
// socket's buffer is empty the frame goes straight to the kernel: a reply then costs one system
// call, without the buffer switching the write notifier on and off (two wake-ups of the event loop).
void ClientSession::send(const QByteArray& frame)
{
    const qsizetype sent
        = socket->bytesToWrite() == 0 ? Platform::SendNow(descriptor, frame.constData(), frame.size()) : 0;
    if (sent < frame.size()) {
        socket->write(frame.constData() + sent, frame.size() - sent);
        socket->flush();
    }
}

// Takes what has arrived into the buffer: of a frame whose header is in (parse has checked its
// length), exactly the rest of that frame. false when nothing has arrived, or when the input budget
// cannot cover it (the connection is then refused).
bool ClientSession::readMore()
{
    if (offset > 0) {
        buffer = buffer.sliced(offset); // a copy of the rest: a large frame's memory goes now
        offset = 0;
    }
    const qsizetype frameEnd = buffer.size() > WireCodec::HeaderSize
        ? WireCodec::HeaderSize + qsizetype(qFromBigEndian<quint32>(buffer.constData()))
        : OwnShare;
    const qint64 toRead = std::min<qint64>(socket->bytesAvailable(), frameEnd - buffer.size());
    if (toRead <= 0) {
        holdAtMost(buffer.size());
        return false;
    }
    if (!holdAtMost(buffer.size() + toRead)) {
        buffer = QByteArray();
        holdAtMost(0);
        refuseAndClose(QStringLiteral("后台服务器正忙于接收其他客户端的数据，请稍后再试"),
            QStringLiteral("input budget exhausted (%1 bytes left)").arg(context.inputBudget->left()));
        return false;
    }
    buffer.reserve(frameEnd); // pages are only resident once written
    buffer.append(socket->read(toRead));
    return true;
}

// What the session holds beyond its own share is borrowed from the input budget; false when the
// budget cannot lend that much (then nothing changes).
bool ClientSession::holdAtMost(qsizetype bytes)
{
    const qint64 needed = std::max<qint64>(0, bytes - OwnShare);
    if (needed > borrowed && !context.inputBudget->take(needed - borrowed))
        return false;
    if (needed < borrowed)
        context.inputBudget->give(borrowed - needed);
    borrowed = needed;
    return true;
}

// Asked from inside a long query, while this thread's event loop cannot run: the socket itself
// tells whether the client has closed or reset the connection.
bool ClientSession::peerHasGone() const
{
    pollfd watched { int(socket->socketDescriptor()), POLLRDHUP, 0 };
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void ClientSession::refuseAndClose(const QString& text, const QString& detail)
{
    ServerLog::write(QStringLiteral("%1 refused: %2").arg(peer, detail));
    closing = true;
    openingTimer->stop();
    WireMessage refused;
    refused.type = WireMessage::Type::Refused;
    refused.message = text;
    QByteArray frame;
    QString ignored;
    WireCodec::encodeMessage(refused, &frame, &ignored);
    send(frame);
    socket->disconnectFromHost();
}

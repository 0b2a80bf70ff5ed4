/*
 * Implements a blocking client whose Private owns the socket, a receive buffer with a parse
 * offset, the next call id and the peer text. connectToServer must run first: it connects, sends
 * Hello with the server GUID and expects Welcome. Each public call sends a frame through sendCall,
 * then pulls frames with receive, which parses what is buffered and waits on the socket only when
 * a frame is incomplete. receiveMessage and checked match replies to the call id. Every transport
 * or protocol failure goes through failConnection, which closes the socket, clears the buffer and
 * throws.
 */
#include "wire/WireClient.h"

#include "base/Platform.h"
#include "wire/WireCodec.h"
#include "wire/WireRowCollector.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QTcpSocket>

namespace {

using Type = WireMessage::Type;
using Status = WireCodec::Parsed::Status;

// download() sends this operation, and call() refuses it.
const QString BackupDownloadOperation = QStringLiteral("GetBackUpFileServer");

// What went wrong with the socket in the operator's words; the system's English text is kept as a
// detail for whoever has to look further.
QString SocketFailure(const QAbstractSocket& socket)
{
    // Common socket errors get their own operator text and all others a general one; the socket's
    // own errorString follows in full-width parentheses.
    QString what;
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        what = QStringLiteral("连接被拒绝，后台服务器可能没有运行");
        break;
    case QAbstractSocket::RemoteHostClosedError:
        what = QStringLiteral("后台服务器关闭了连接");
        break;
    case QAbstractSocket::HostNotFoundError:
        what = QStringLiteral("找不到该服务器");
        break;
    case QAbstractSocket::SocketAccessError:
        what = QStringLiteral("没有使用网络的权限");
        break;
    case QAbstractSocket::SocketTimeoutError:
        what = QStringLiteral("等待超时");
        break;
    case QAbstractSocket::NetworkError:
        what = QStringLiteral("网络故障");
        break;
    default:
        what = QStringLiteral("网络通信失败");
        break;
    }
    return QStringLiteral("%1（%2）").arg(what, socket.errorString());
}

} // namespace

class WireClient::Private {
public:
    std::unique_ptr<QTcpSocket> socket;
    // Bytes before offset are parsed but not yet removed; receive() compacts them away only when
    // it must read more.
    QByteArray buffer; // received, not yet parsed from `offset` on
    qsizetype offset = 0;
    // Ids stay positive, so they never collide with the 0 an Error uses for an unreadable call.
    qint32 nextId = 1;
    QString peer;

    bool connected() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }

    void close()
    {
        // abort() drops any unsent bytes and closes at once, and the buffer is cleared so a later
        // connection never parses old bytes.
        if (socket)
            socket->abort();
        socket.reset();
        buffer.clear();
        offset = 0;
    }

    [[noreturn]] void failConnection(const QString& message)
    {
        close();
        // The client is closed before the throw, so isConnected() is already false in the caller's
        // handler.
        throw WireError(WireError::Cause::Connection, message);
    }

    void requireConnection()
    {
        if (!connected())
            failConnection(QStringLiteral("未连接到后台服务器"));
    }

    // One frame, one write: a frame split over two writes stalls on Nagle's algorithm. While the
    // socket's buffer is empty the frame goes straight to the kernel: QTcpSocket's buffered write
    // would switch the write notifier on and off, each a wake-up write to the event loop's
    // descriptor. What the kernel does not take, and any failure, goes the buffered way; a rest
    // the kernel has no room for yet goes out while the reply is awaited.
    void send(const QByteArray& frame)
    {
        // The direct send is tried only when nothing is queued, so bytes never overtake earlier
        // buffered ones; otherwise sent is 0 and the whole frame is buffered.
        const qsizetype sent = socket->bytesToWrite() == 0
            ? Platform::SendNow(socket->socketDescriptor(), frame.constData(), frame.size())
            : 0;
        if (sent == frame.size())
            return;
        const qsizetype rest = frame.size() - sent;
        // flush() also returns false when nothing could be written yet, so only a lost connection
        // makes it a failure.
        if (socket->write(frame.constData() + sent, rest) != rest || (!socket->flush() && !connected()))
            failConnection(
                QStringLiteral("向后台服务器 %1 发送请求失败：%2").arg(peer, SocketFailure(*socket)));
    }

    qint32 sendCall(const QString& operation, const QVariantList& args)
    {
        requireConnection();
        WireMessage call;
        call.type = Type::Call;
        call.id = nextId++;
        if (nextId < 0)
            nextId = 1;
        call.operation = operation;
        call.args = args;
        QByteArray frame;
        QString error;
        // Nothing has been sent at this point, so the connection stays in step and the failure
        // counts as a server-side Cause::Server error.
        if (!WireCodec::encodeMessage(call, &frame, &error)) {
            qWarning("WireClient: %s not sent: %s", qUtf8Printable(operation), qUtf8Printable(error));
            throw WireError(WireError::Cause::Server, QStringLiteral("%1：参数无法发送").arg(operation));
        }
        send(frame);
        return call.id;
    }

    // The next whole frame; waits while the server stays silent for at most timeoutMs. Rows of a
    // Rows message go to the sink, if one is given.
    WireCodec::Parsed receive(int timeoutMs, WireRowSink* rows = nullptr)
    {
        for (;;) {
            WireCodec::Parsed parsed;
            try {
                // Only the unparsed bytes are offered; rows of a Rows message reach the sink
                // during the parse itself.
                parsed = WireCodec::parse(QByteArrayView(buffer).sliced(offset), rows);
            } catch (...) {
                close(); // a sink gave up mid-frame: the rest of its data set cannot be skipped
                throw;
            }
            switch (parsed.status) {
            case Status::Complete:
                offset += parsed.consumed;
                // Once every byte is consumed, the buffer is emptied instead of advancing past
                // dead bytes.
                if (offset == buffer.size()) {
                    buffer.resize(0);
                    offset = 0;
                }
                return parsed;
            case Status::BadFrame:
            case Status::BadMessage:
                qWarning(
                    "WireClient: bad reply from %s: %s", qUtf8Printable(peer), qUtf8Printable(parsed.error));
                // failConnection never returns, so there is no fall-through into Incomplete.
                failConnection(QStringLiteral("后台服务器 %1 的应答无法识别").arg(peer));
            case Status::Incomplete:
                break;
            }
            // Compacts the buffer so the partial frame starts at 0 before new bytes are appended.
            if (offset > 0) {
                buffer.remove(0, offset);
                offset = 0;
            }
            // It waits only when the socket holds nothing unread. Each wait gets the full
            // timeoutMs, which is why steady data never times out.
            if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(timeoutMs)) {
                // A timeout while still connected is reported as silence, for example 60000 ms as
                // 60 seconds; anything else is reported as a lost connection.
                if (socket->error() == QAbstractSocket::SocketTimeoutError && connected())
                    failConnection(
                        QStringLiteral("后台服务器 %1 在 %2 秒内没有应答").arg(peer).arg(timeoutMs / 1000.0));
                failConnection(
                    QStringLiteral("与后台服务器 %1 的连接已断开：%2").arg(peer, SocketFailure(*socket)));
            }
            buffer.append(socket->readAll());
        }
    }

    WireCodec::Parsed receiveMessage(qint32 id, int timeoutMs, WireRowSink* rows = nullptr)
    {
        WireCodec::Parsed parsed = receive(timeoutMs, rows);
        // A chunk frame arriving where a message is expected is out of protocol.
        if (parsed.kind != WireCodec::FrameKind::Message)
            failConnection(QStringLiteral("后台服务器 %1 发来了意外的数据块").arg(peer));
        parsed.message = checked(std::move(parsed.message), id);
        return parsed;
    }

    // An error with id 0 answers a call the server could not read at all.
    WireMessage checked(WireMessage m, qint32 id)
    {
        // Refused ends the connection. An Error for this id, or for id 0, is a server error that
        // leaves the connection usable. Any other id means replies are out of step.
        if (m.type == Type::Refused)
            failConnection(QStringLiteral("后台服务器 %1 关闭了连接：%2").arg(peer, m.message));
        if (m.type == Type::Error && (m.id == id || m.id == 0))
            throw WireError(WireError::Cause::Server, m.message);
        if (m.id != id)
            failConnection(QStringLiteral("后台服务器 %1 的应答与请求不符").arg(peer));
        return m;
    }

    [[noreturn]] void unexpected(const WireMessage& m)
    {
        failConnection(
            QStringLiteral("后台服务器 %1 发来了意外的“%2”消息").arg(peer, WireMessage::typeName(m.type)));
    }
};

WireClient::WireClient()
    : d(std::make_unique<Private>())
{
}

WireClient::~WireClient() = default;

void WireClient::connectToServer(const QString& host, quint16 port, const QUuid& serverGuid, int timeoutMs)
{
    d->close();
    d->peer = QStringLiteral("%1:%2").arg(host).arg(port);
    // One deadline covers both the connect and the Hello exchange.
    const QDeadlineTimer deadline(timeoutMs);
    d->socket = std::make_unique<QTcpSocket>();
    d->socket->connectToHost(host, port);
    if (!d->socket->waitForConnected(int(deadline.remainingTime()))) {
        const QString why = d->socket->error() == QAbstractSocket::SocketTimeoutError
            ? QStringLiteral("在 %1 秒内未能连接").arg(timeoutMs / 1000.0)
            : SocketFailure(*d->socket);
        d->failConnection(QStringLiteral("无法连接到后台服务器 %1：%2").arg(d->peer, why));
    }
    // LowDelayOption disables Nagle's algorithm so small frames go out at once.
    d->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    WireMessage hello;
    hello.type = Type::Hello;
    // The GUID is sent upper-case with braces.
    hello.guid = serverGuid.toString(QUuid::WithBraces).toUpper();
    QByteArray frame;
    QString error;
    WireCodec::encodeMessage(hello, &frame, &error);
    d->send(frame);
    // This keeps the wait at 1 ms or more once the deadline has run out.
    const WireCodec::Parsed answer = d->receive(int(std::max<qint64>(1, deadline.remainingTime())));
    if (answer.kind == WireCodec::FrameKind::Message && answer.message.type == Type::Welcome)
        return;
    if (answer.kind == WireCodec::FrameKind::Message && answer.message.type == Type::Refused)
        d->failConnection(
            QStringLiteral("后台服务器 %1 拒绝了连接：%2").arg(d->peer, answer.message.message));
    d->failConnection(QStringLiteral("后台服务器 %1 的应答无法识别").arg(d->peer));
}

bool WireClient::isConnected() const
{
    return d->connected();
}

void WireClient::disconnectFromServer()
{
    d->close();
}

WireReply WireClient::call(const QString& operation, const QVariantList& args, int timeoutMs)
{
    // Its reply is a byte stream that call() could not consume, so it is rejected here.
    if (operation == BackupDownloadOperation)
        throw Exception(QStringLiteral("%1 streams its file: use WireClient::download()").arg(operation));
    const qint32 id = d->sendCall(operation, args);
    // receiveMessage has already thrown for Refused, Error and mismatched ids.
    WireMessage reply = d->receiveMessage(id, timeoutMs).message;
    if (reply.type != Type::Result)
        d->unexpected(reply);
    return { std::move(reply.result), std::move(reply.args) };
}

QVariant WireClient::callByRef(const QString& operation, QVariantList& args, int timeoutMs)
{
    WireReply reply = call(operation, args, timeoutMs);
    // The caller's args are replaced only when the server returned as many values; otherwise they
    // are left as they were.
    if (reply.args.size() == args.size())
        args = std::move(reply.args);
    return reply.result;
}

void WireClient::openProvider(const QString& provider, WireRowSink& rows, int timeoutMs)
{
    const qint32 id = d->sendCall(provider, {});
    qint64 received = 0;
    // -1 until the first non-empty packet, after which every non-empty packet must match it; empty
    // packets carry no width.
    qsizetype width = -1; // of every row so far
    for (;;) {
        const WireCodec::Parsed p = d->receiveMessage(id, timeoutMs, &rows);
        const WireMessage& m = p.message;
        if (m.type == Type::Rows) {
            if (p.rowCount > 0 && width >= 0 && p.rowWidth != width)
                d->failConnection(QStringLiteral("“%1”的数据行与字段数不符").arg(provider));
            if (p.rowCount > 0)
                width = p.rowWidth;
            received += p.rowCount;
        } else if (m.type == Type::Table) {
            // Table closes the data set: its row count must equal the total of all packets, for
            // example 3 packets of 100 rows against rowsSent 300.
            if (m.rowsSent != received)
                d->failConnection(QStringLiteral("“%1”的数据不完整：应有 %2 行，收到 %3 行")
                                      .arg(provider)
                                      .arg(m.rowsSent)
                                      .arg(received));
            // With no rows received the width is still -1, so any field count is accepted.
            if (width >= 0 && width != m.fields.size())
                d->failConnection(QStringLiteral("“%1”的数据行与字段数不符").arg(provider));
            rows.setFields(m.fields);
            return;
        } else {
            d->unexpected(m);
        }
    }
}

WireTable WireClient::openProvider(const QString& provider, int timeoutMs)
{
    WireRowCollector collected;
    openProvider(provider, collected, timeoutMs);
    return { std::move(collected.fields), std::move(collected.rows) };
}

WireDownload WireClient::download(const QString& backupName, QIODevice& out, int timeoutMs,
    const std::function<void(qint64 received, qint64 size)>& progress)
{
    const qint32 id = d->sendCall(BackupDownloadOperation, { backupName, QString(), QVariant() });
    WireDownload result;
    WireMessage first = d->receiveMessage(id, timeoutMs).message;
    // A Result in place of Stream means no file: the text comes from the second argument, and
    // value(1) yields an empty string if it is absent.
    if (first.type == Type::Result) {
        result.errorText = first.args.value(1).toString();
        if (result.errorText.isEmpty())
            throw WireError(WireError::Cause::Server,
                QStringLiteral("后台服务器没有返回备份文件“%1”的数据").arg(backupName));
        return result;
    }
    if (first.type != Type::Stream)
        d->unexpected(first);
    result.announcedSize = first.streamSize;
    if (progress)
        progress(0, result.announcedSize);

    qint64 received = 0;
    QString writeError;
    for (;;) {
        WireCodec::Parsed parsed = d->receive(timeoutMs);
        if (parsed.kind == WireCodec::FrameKind::Chunk) {
            received += parsed.chunk.size();
            // Receiving more than announced is a protocol failure and ends the connection.
            if (received > result.announcedSize)
                d->failConnection(QStringLiteral("备份文件“%1”的数据超出了预告的大小").arg(backupName));
            // After a failed write the rest is drained, so the connection stays in step.
            if (writeError.isEmpty()) {
                if (out.write(parsed.chunk) == parsed.chunk.size())
                    result.written += parsed.chunk.size();
                else
                    writeError = out.errorString();
            }
            if (progress)
                progress(received, result.announcedSize);
            continue;
        }
        // Any non-chunk frame must be the final Result for this id.
        const WireMessage m = d->checked(std::move(parsed.message), id);
        if (m.type != Type::Result)
            d->unexpected(m);
        // A stream that ended short ends the connection, because the file is incomplete.
        if (received != result.announcedSize)
            d->failConnection(QStringLiteral("备份文件“%1”的数据不完整").arg(backupName));
        // The write error is thrown only after the final Result is read, so the connection stays
        // in step.
        if (!writeError.isEmpty())
            throw Exception(QStringLiteral("无法写入备份文件（%1）").arg(writeError));
        result.errorText = m.args.value(1).toString();
        return result;
    }
}

/*
 * Runs the scripted server's listener on a thread of its own and builds the reply frames that
 * scripts return. The constructor starts Run and blocks until Run has bound a port. Run then
 * serves one client at a time: it answers the Hello handshake itself and hands every other decoded
 * call to the script, writing back the frames the script returns. The destructor raises FStop,
 * which every wait in Run polls at most 50 ms apart, and then joins the thread.
 */
#include "FakeAppServer.h"

#include "wire/ServerGuids.h"
#include "wire/WireCodec.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray Encode(const WireMessage& message)
{
    QByteArray frame;
    QString error;
    if (!WireCodec::encodeMessage(message, &frame, &error))
        qFatal("FakeAppServer: %s", qPrintable(error));
    return frame;
}

WireMessage Reply(WireMessage::Type type, const WireMessage& call)
{
    WireMessage m;
    m.type = type;
    // The reply carries the call's id, which is how the client pairs it with its request.
    m.id = call.id;
    return m;
}

} // namespace

FakeAppServer::FakeAppServer(Script script)
    : FScript(std::move(script))
{
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    // The promise lives on this stack and Run uses it only up to set_value; get() returns only
    // after that, so FPort is set by the time construction ends.
    FThread = std::jthread([this, &listening] { Run(&listening); });
    FPort = port.get();
}

FakeAppServer::~FakeAppServer()
{
    FStop = true;
    FThread.join();
}

QByteArray FakeAppServer::Result(const WireMessage& call, const QVariant& result, const QVariantList& args)
{
    WireMessage m = Reply(WireMessage::Type::Result, call);
    m.result = result;
    m.args = args;
    return Encode(m);
}

QByteArray FakeAppServer::Error(const WireMessage& call, const QString& message)
{
    WireMessage m = Reply(WireMessage::Type::Error, call);
    m.message = message;
    return Encode(m);
}

QByteArray FakeAppServer::Stream(const WireMessage& call, qint64 size)
{
    WireMessage m = Reply(WireMessage::Type::Stream, call);
    m.streamSize = size;
    return Encode(m);
}

QByteArray FakeAppServer::Chunk(const QByteArray& bytes)
{
    return WireCodec::encodeChunk(bytes);
}

void FakeAppServer::Run(std::promise<quint16>* listening)
{
    QTcpServer server;
    // Port 0 lets the system choose a free port, which is read back on the next line.
    server.listen(QHostAddress::LocalHost, 0);
    listening->set_value(server.serverPort());

    while (!FStop) {
        // Both accepting and reading time out after 50 ms so that a raised FStop is noticed; a
        // second client waits until the first one is dropped.
        if (!server.waitForNewConnection(50))
            continue;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray buffer;
        bool open = true;
        while (open && !FStop && socket->state() == QAbstractSocket::ConnectedState) {
            if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(50))
                continue;
            buffer.append(socket->readAll());
            // One read can hold several frames or only part of one, so complete frames are parsed
            // and removed in turn and any remainder stays in buffer for the next read.
            for (;;) {
                const WireCodec::Parsed parsed = WireCodec::parse(buffer);
                if (parsed.status != WireCodec::Parsed::Status::Complete)
                    break;
                buffer.remove(0, parsed.consumed);
                const WireMessage& m = parsed.message;
                Answer answer;
                if (m.type == WireMessage::Type::Hello) {
                    WireMessage welcome;
                    welcome.type = WireMessage::Type::Welcome;
                    // Any class identifier other than the default gets Refused, and the connection
                    // is closed after that reply.
                    if (QUuid::fromString(m.guid) != ServerGuids::defaultGuid()) {
                        welcome.type = WireMessage::Type::Refused;
                        welcome.message = QStringLiteral("unknown server class");
                        answer.closeAfter = true;
                    }
                    answer.frames = { Encode(welcome) };
                } else {
                    answer = FScript(m);
                }
                socket->write(answer.frames.join());
                // No event loop runs on this thread, so the write is flushed by blocking here.
                socket->waitForBytesWritten(5000);
                if (answer.closeAfter) {
                    // Bytes still unparsed in buffer are discarded along with the connection.
                    socket->disconnectFromHost();
                    if (socket->state() != QAbstractSocket::UnconnectedState)
                        socket->waitForDisconnected(1000);
                    open = false;
                    break;
                }
            }
        }
    }
}

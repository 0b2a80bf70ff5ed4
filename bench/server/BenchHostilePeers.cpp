// bksvr under 1,000 hostile connections that each open their session and then send as much of a
// largest-size frame as the server takes, never finishing it: the server's peak resident memory,
// and the worst latency a well-behaved client sees meanwhile.
// Run: bench_hostile_peers [--peers N] [--seconds S]
#include "base/Exception.h"
#include "bench/support/BenchArgs.h"
#include "bench/support/StepMeter.h"
#include "tests/support/BksvrProcess.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"
#include "wire/WireCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Hostile {
    std::unique_ptr<QTcpSocket> socket;
    qint64 sent = 0;
    bool closed = false;
};

// One hello, answered; then the socket is written to directly, so nothing queues in this process.
std::unique_ptr<QTcpSocket> openSession(quint16 port, const QString& source)
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(QHostAddress(source), 0))
        return nullptr;
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    WireMessage hello;
    hello.type = WireMessage::Type::Hello;
    hello.guid = ServerGuids::defaultGuid().toString(QUuid::WithBraces);
    QByteArray frame;
    QString error;
    WireCodec::encodeMessage(hello, &frame, &error);
    socket->write(frame);
    if (!socket->waitForReadyRead(5000))
        return nullptr;
    const WireCodec::Parsed answer = WireCodec::parse(socket->readAll());
    return answer.message.type == WireMessage::Type::Welcome ? std::move(socket) : nullptr;
}

// Sends what the kernel takes now; false once the server has closed the connection.
bool push(Hostile& peer, const QByteArray& frame)
{
    const qint64 wanted = frame.size() - 1; // never the last byte
    while (peer.sent < wanted) {
        const ssize_t n = ::send(int(peer.socket->socketDescriptor()), frame.constData() + peer.sent,
            size_t(wanted - peer.sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            peer.sent += n;
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    char probe;
    const ssize_t n = ::recv(int(peer.socket->socketDescriptor()), &probe, 1, MSG_DONTWAIT | MSG_PEEK);
    return !(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK));
}

qint64 timedCall(WireClient& client)
{
    QElapsedTimer clock;
    clock.start();
    client.call(u"SetQuerySQL"_s, { u"SELECT count(*) FROM Goods WHERE Level = 1"_s });
    client.openProvider(u"pv_qry_Open"_s);
    return clock.nsecsElapsed() / 1000;
}

void run(int peers, int seconds)
{
    // Every connection is a descriptor here and in the server (which inherits the limit).
    rlimit files {};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    BksvrProcess server;
    QString error;
    if (!server.start({}, &error))
        throw Exception(error);
    WireClient good;
    good.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    good.call(u"ChangeDb"_s, { u"ZT001"_s });
    qint64 quiet = 0;
    for (int i = 0; i < 20; ++i)
        quiet = std::max(quiet, timedCall(good));
    const qint64 before = StepMeter::StatusKb(server.pid(), "VmRSS:");

    QByteArray frame(WireCodec::HeaderSize + WireCodec::MaxFrameSize, '\x01');
    qToBigEndian(quint32(WireCodec::MaxFrameSize), frame.data());
    // 25 from each loopback address, within the per-address limit.
    std::vector<Hostile> crowd;
    int notAdmitted = 0;
    for (int i = 0; i < peers; ++i) {
        const int address = i / 25;
        auto socket
            = openSession(server.port(), u"127.0.%1.%2"_s.arg(1 + address / 250).arg(1 + address % 250));
        if (socket)
            crowd.push_back({ std::move(socket) });
        else
            ++notAdmitted;
    }
    std::printf("%d hostile sessions open (%d not admitted), server resident %.1f MB before\n",
        int(crowd.size()), notAdmitted, before / 1024.0);

    QElapsedTimer clock;
    clock.start();
    qint64 worst = 0, calls = 0, rssPeakSeen = 0;
    while (clock.elapsed() < seconds * 1000) {
        for (Hostile& peer : crowd)
            if (!peer.closed)
                peer.closed = !push(peer, frame);
        worst = std::max(worst, timedCall(good));
        ++calls;
        rssPeakSeen = std::max(rssPeakSeen, StepMeter::StatusKb(server.pid(), "VmRSS:"));
    }
    qint64 sent = 0;
    int closed = 0;
    for (const Hostile& peer : crowd) {
        sent += peer.sent;
        closed += peer.closed ? 1 : 0;
    }
    std::printf("hostile peers sent %.1f MB of unfinished frames; the server closed %d of %d\n",
        sent / 1048576.0, closed, int(crowd.size()));
    std::printf("server resident peak %.1f MB (VmHWM), highest sampled %.1f MB\n",
        StepMeter::StatusKb(server.pid(), "VmHWM:") / 1024.0, rssPeakSeen / 1024.0);
    std::printf("good client: %lld calls, worst %.2f ms under attack (%.2f ms before)\n", calls,
        worst / 1000.0, quiet / 1000.0);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    BenchArgs::UseBuiltBksvr(NS_BKSVR_BUILT);
    const BenchArgs args(app.arguments());
    try {
        run(args.Option(u"--peers"_s, 1000), args.Option(u"--seconds"_s, 20));
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_hostile_peers: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

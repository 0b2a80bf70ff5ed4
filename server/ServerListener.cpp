#include "server/ServerListener.h"

#include "server/ClientSession.h"
#include "server/ServerLog.h"
#include "wire/WireCodec.h"

#include <QThread>
#include <algorithm>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Descriptors the process needs besides its sessions: standard streams, the listener, the main
// thread's wake-up, the catalogue, the check's and the log's files.
constexpr rlim_t ReservedFiles = 32;
}

ServerListener::ServerListener(const ServerContext& context, QObject* parent)
    : QTcpServer(parent)
    , context(context)
    , admission(context.allowed, sessionLimit(), context.limits.maxPerAddress)
{
}

int ServerListener::sessionLimit()
{
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return MaxSessions;
    const rlim_t room = files.rlim_cur > ReservedFiles ? files.rlim_cur - ReservedFiles : 0;
    return int(std::min<rlim_t>(room / FilesPerSession, MaxSessions));
}

// Running out of descriptors is fatal (a new thread's event loop aborts without one), and an
// address that may not log on must not hold a slot: both are turned away at the door.
void ServerListener::incomingConnection(qintptr socketDescriptor)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(int(socketDescriptor)); // gone before we got to it
        return;
    }
    const QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    QString detail;
    const QString refusal = admission.admit(peer, &detail);
    if (!refusal.isEmpty()) {
        refuse(socketDescriptor, refusal, detail);
        return;
    }
    auto* thread = new QThread(this);
    auto* session = new ClientSession(context, socketDescriptor);
    session->moveToThread(thread);
    connect(thread, &QThread::started, session, &ClientSession::start);
    connect(this, &ServerListener::stopping, session, &ClientSession::stop);
    connect(session, &ClientSession::finished, thread, &QThread::quit);
    // The session goes in its own thread, as the thread ends; the thread object afterwards. finished
    // comes before that deletion: the slot, and with the last one the store and the listener, are
    // given up only once the thread (and so its session) is gone.
    connect(thread, &QThread::finished, session, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, peer, thread] {
        thread->wait();
        thread->deleteLater();
        admission.release(peer);
        if (admission.sessions() == 0)
            emit sessionsEnded();
    });
    thread->start();
    if (!thread->isRunning()) {
        delete session;
        delete thread;
        admission.release(peer);
        refuse(socketDescriptor, QStringLiteral("后台服务器无法为连接分配资源，请稍后再试"),
            QStringLiteral("no thread for the session"));
    }
}

void ServerListener::drain()
{
    close();
    emit stopping();
}

void ServerListener::refuse(qintptr socketDescriptor, const QString& text, const QString& detail)
{
    ServerLog::write(QStringLiteral("connection refused: %1").arg(detail));
    WireMessage refused;
    refused.type = WireMessage::Type::Refused;
    refused.message = text;
    QByteArray frame;
    QString ignored;
    if (WireCodec::encodeMessage(refused, &frame, &ignored))
        ::send(int(socketDescriptor), frame.constData(), size_t(frame.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(int(socketDescriptor));
}

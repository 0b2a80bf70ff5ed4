#pragma once

#include "server/CallDispatcher.h"
#include "server/ServerContext.h"

#include <QObject>
#include <memory>

class QTcpSocket;
class QTimer;

// One client connection, living in a thread of its own: reads frames, checks the opening
// (the server class asked for) within its time, hands calls to its dispatcher one at a time and
// writes the reply frames only as fast as the client takes them. What it holds of unfinished
// frames beyond its own share comes from the server's input budget.
class ClientSession : public QObject {
    Q_OBJECT
public:
    // Frames waiting in the socket beyond this hold back the rest of a reply.
    static constexpr qint64 HighWater = 1024 * 1024;
    // The largest frame before the opening: a hello is a few dozen bytes.
    static constexpr qsizetype OpeningFrameLimit = 16 * 1024;
    // Received bytes a session holds without drawing on the input budget, and what the socket
    // buffers below it: together they bound an idle or hostile connection.
    static constexpr qsizetype OwnShare = 32 * 1024;

    ClientSession(const ServerContext& context, qintptr socketDescriptor);
    ~ClientSession() override;

    // Runs in the session's thread.
    void start();
    // Reads no further call; closes once the reply in progress has gone out. In the session's thread.
    void stop();

signals:
    void finished();

private:
    void serve();
    bool handleNextFrame();
    void handle(const WireMessage& message);
    void openSession(const WireMessage& hello);
    void pump();
    void send(const QByteArray& frame);
    bool readMore();
    bool holdAtMost(qsizetype bytes);
    bool peerHasGone() const;
    // text goes to the client, detail (English) to the log.
    void refuseAndClose(const QString& text, const QString& detail);

    const ServerContext& context;
    qintptr descriptor;
    std::unique_ptr<QTcpSocket> socket;
    QString peer;
    QByteArray buffer;
    qsizetype offset = 0;
    qint64 borrowed = 0; // from the input budget
    std::unique_ptr<QTimer> openingTimer;
    bool welcomed = false;
    bool closing = false;
    bool serving = false; // flush() reports bytesWritten at once: serve() must not nest
    std::unique_ptr<CallDispatcher> dispatcher;
    std::unique_ptr<ReplySource> reply; // declared after the dispatcher: it may hold the dispatcher's cursor
};

#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class AccountSetSource;
class ServerListener;

// bksvr's way out after a stop signal: the listener takes no more clients, every session finishes
// the call in progress (its whole reply) and closes, then the account sets are closed down (SQLite
// checkpoints every WAL into its database) and the event loop ends with 0. Sessions still busy when the bound
// runs out end with the process, at once (StopSignals::CutShortExit); a committed move is on disk either way.
class OrderlyShutdown : public QObject {
    Q_OBJECT
public:
    OrderlyShutdown(ServerListener& listener, const AccountSetSource& store, std::chrono::milliseconds bound,
        QObject* parent = nullptr);

    void begin(int signalNumber);

private:
    void finish();

    ServerListener& listener;
    const AccountSetSource& store;
    QTimer deadline;
    bool begun = false;
};

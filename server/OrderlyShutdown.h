#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class AccountSetStore;
class ServerListener;

// bksvr's way out after a stop signal: the listener takes no more clients, every session finishes
// the call in progress (its whole reply) and closes, then every account set's WAL is checkpointed
// into its database and the event loop ends with 0. Sessions still busy when the bound runs out
// end with the process, at once (StopSignals::CutShortExit); a committed move is on disk either way.
class OrderlyShutdown : public QObject {
    Q_OBJECT
public:
    OrderlyShutdown(ServerListener& listener, const AccountSetStore& store, std::chrono::milliseconds bound,
        QObject* parent = nullptr);

    void begin(int signalNumber);

private:
    void finish();
    void checkpointAccountSets();

    ServerListener& listener;
    const AccountSetStore& store;
    QTimer deadline;
    bool begun = false;
};

/*
 * Stops the server in order after a stop signal: begin stops the listener and waits for sessions,
 * finish closes the account sets and ends the event loop. The deadline timer, started only when
 * sessions are still busy, ends the process at once instead.
 */
#include "server/OrderlyShutdown.h"

#include "server/AccountSetSource.h"
#include "server/ServerListener.h"
#include "server/ServerLog.h"
#include "server/StopSignals.h"

#include <QCoreApplication>
#include <unistd.h>

OrderlyShutdown::OrderlyShutdown(
    ServerListener& listener, const AccountSetSource& store, std::chrono::milliseconds bound, QObject* parent)
    : QObject(parent)
    , listener(listener)
    , store(store)
{
    deadline.setSingleShot(true);
    deadline.setInterval(bound);
    connect(&deadline, &QTimer::timeout, this, [this] {
        ServerLog::write(QStringLiteral("stopping at once: %1 session(s) still busy after %2 ms")
                             .arg(this->listener.sessions())
                             .arg(deadline.interval()));
        // Session threads are still running: no destructor may run, so no return through main().
        ::_exit(StopSignals::CutShortExit);
    });
    // sessionsEnded may also fire in normal running; it only finishes once a stop has begun.
    connect(&listener, &ServerListener::sessionsEnded, this, [this] {
        if (begun)
            finish();
    });
}

void OrderlyShutdown::begin(int signalNumber)
{
    // A second stop signal while draining changes nothing; the first deadline still holds.
    if (begun)
        return;
    begun = true;
    ServerLog::write(QStringLiteral("signal %1: stopping; %2 session(s) finish their calls")
                         .arg(signalNumber)
                         .arg(listener.sessions()));
    listener.drain();
    // With no session open there is nothing to wait for, so the timer is never started.
    if (listener.sessions() == 0)
        finish();
    else
        deadline.start();
}

void OrderlyShutdown::finish()
{
    // Stopping the timer first keeps it from firing while the account sets are being closed.
    deadline.stop();
    store.closeDown();
    ServerLog::write(QStringLiteral("stopped"));
    QCoreApplication::exit(0);
}

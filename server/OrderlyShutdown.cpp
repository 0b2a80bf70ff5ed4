#include "server/OrderlyShutdown.h"

#include "server/AccountSetStore.h"
#include "server/ServerListener.h"
#include "server/ServerLog.h"
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"
#include "server/StopSignals.h"

#include <QCoreApplication>
#include <unistd.h>

OrderlyShutdown::OrderlyShutdown(
    ServerListener& listener, const AccountSetStore& store, std::chrono::milliseconds bound, QObject* parent)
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
    connect(&listener, &ServerListener::sessionsEnded, this, [this] {
        if (begun)
            finish();
    });
}

void OrderlyShutdown::begin(int signalNumber)
{
    if (begun)
        return;
    begun = true;
    ServerLog::write(QStringLiteral("signal %1: stopping; %2 session(s) finish their calls")
                         .arg(signalNumber)
                         .arg(listener.sessions()));
    listener.drain();
    if (listener.sessions() == 0)
        finish();
    else
        deadline.start();
}

void OrderlyShutdown::finish()
{
    deadline.stop();
    checkpointAccountSets();
    ServerLog::write(QStringLiteral("stopped"));
    QCoreApplication::exit(0);
}

// The sessions have closed their connections, which checkpoints a WAL only when no other
// connection is open; one more pass leaves every database file whole, without -wal or -shm.
void OrderlyShutdown::checkpointAccountSets()
{
    QString error;
    const QList<AccountSetEntry> entries = store.catalogue(&error);
    if (!error.isEmpty())
        ServerLog::write(QStringLiteral("cannot checkpoint the account sets: %1").arg(error));
    for (const AccountSetEntry& entry : entries) {
        const QString path = store.accountSetPath(entry, &error);
        auto db = path.isEmpty() ? nullptr : SqliteConnection::open(path, SqliteConnection::Existing, &error);
        if (db) {
            SqliteStatement checkpoint(db->handle(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            if (checkpoint.step() && checkpoint.integer(0) == 0)
                continue;
            error = checkpoint.ok() ? QStringLiteral("database busy") : checkpoint.errorText();
        }
        ServerLog::write(QStringLiteral("cannot checkpoint account set %1: %2").arg(entry.dbName, error));
    }
}

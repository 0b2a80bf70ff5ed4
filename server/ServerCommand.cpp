/*
 * Parses bksvr's command line and runs the chosen mode: usage, check, demo build or serving. serve
 * opens the account sets from a folder or, with --pg, from PostgreSQL, and removes backup
 * leftovers. It then builds the shared ServerContext and the listener on it, connects stop signals
 * to an orderly shutdown, and runs the Qt event loop.
 */
#include "server/ServerCommand.h"

#include "server/AccountSetStore.h"
#include "server/BackupLeftovers.h"
#include "server/DemoBuilder.h"
#include "server/HeapSettings.h"
#include "server/HierarchyCheck.h"
#include "server/InputBudget.h"
#include "server/OrderlyShutdown.h"
#include "server/PgDemo.h"
#include "server/PgStore.h"
#include "server/ServerListener.h"
#include "server/ServerLog.h"
#include "server/ServerOptions.h"
#include "server/StopSignals.h"
#include "wire/ServerGuids.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

namespace {

int fail(const QString& message)
{
    // A failure prints as bksvr: message on stderr and gives exit code 1; run returns 2 for a bad
    // command line.
    QTextStream(stderr) << "bksvr: " << message << '\n';
    return 1;
}

int serve(const ServerOptions& options)
{
    HeapSettings::keepFreedMemory();
    QString error;
    const std::unique_ptr<AccountSetSource> store = options.pg.isEmpty()
        ? std::unique_ptr<AccountSetSource>(AccountSetStore::open(options.dir, &error))
        : std::unique_ptr<AccountSetSource>(
            PgStore::open(options.pg, QDir(options.dir).filePath(QStringLiteral("backup")), &error));
    if (!store)
        return fail(error);
    for (const QString& file : BackupLeftovers::remove(store->backupDir()))
        ServerLog::write(QStringLiteral("removed %1, left by an interrupted backup").arg(file));
    // The value is widened before multiplying: the largest allowed option, 65536 MiB, is 2^36
    // bytes and would overflow an int.
    InputBudget inputBudget(qint64(options.limits.inputMegabytes) * 1024 * 1024);
    // context is a local that outlives exec. The listener keeps a reference to it, so the
    // serverGuid set below still reaches every session.
    ServerContext context;
    context.store = store.get();
    context.allowed = options.allowed;
    context.limits = options.limits;
    context.inputBudget = &inputBudget;
    ServerListener listener(context);
    StopSignals stopSignals;
    if (!stopSignals.install(&error))
        return fail(error);
    // It takes references to listener and store, and as a later local it is destroyed before
    // either.
    OrderlyShutdown shutdown(listener, *store, std::chrono::seconds(options.limits.stopSeconds));
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &shutdown, &OrderlyShutdown::begin);
    if (!listener.listen(options.listen, options.port))
        return fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(options.listen.toString())
                        .arg(options.port)
                        .arg(listener.errorString()));
    // Sessions start only from the event loop, after the identifier is settled.
    context.serverGuid
        = options.multi ? ServerGuids::ofPort(listener.serverPort()) : ServerGuids::defaultGuid();
    ServerLog::write(QStringLiteral("serving %1 as server class %2")
                         .arg(options.pg.isEmpty() ? options.dir : QStringLiteral("PostgreSQL"),
                             context.serverGuid.toString(QUuid::WithBraces).toUpper()));
    const QByteArray line = QStringLiteral("listening on %1:%2\n")
                                .arg(listener.serverAddress().toString())
                                .arg(listener.serverPort())
                                .toUtf8();
    // Flushed at once so a process reading stdout through a pipe sees the listening line before
    // the event loop starts.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int ServerCommand::run(const QStringList& arguments)
{
    ServerOptions options;
    QString error;
    if (!ServerOptions::parse(arguments, &options, &error)) {
        QTextStream(stderr) << "bksvr: " << error << '\n' << ServerOptions::usage();
        return 2;
    }
    switch (options.mode) {
    case ServerOptions::Mode::Help:
        QTextStream(stdout) << ServerOptions::usage();
        return 0;
    case ServerOptions::Mode::Check: {
        QTextStream out(stdout);
        return options.pg.isEmpty() ? HierarchyCheck::checkAll(options.dir, out)
                                    : PgDemo::check(options.pg, out);
    }
    case ServerOptions::Mode::InitDemo: {
        // parse accepts only 1 to 10000000, so a value not above 0 means none was given and the
        // builder's default applies.
        const int goods = options.goods > 0 ? options.goods : DemoBuilder::DefaultGoods;
        if (options.pg.isEmpty() ? !DemoBuilder::initDemo(options.dir, goods, &error)
                                 : !PgDemo::initDemo(options.pg, goods, &error))
            return fail(error);
    }
        return 0;
    case ServerOptions::Mode::Serve:
        break;
    }
    return serve(options);
}

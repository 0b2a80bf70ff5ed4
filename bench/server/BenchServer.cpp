// One run, two measurements on demo account sets, on SQLite and, with --postgres, on PostgreSQL
// too (a throwaway cluster of its own):
//  1. node moves per second through the wire (bksvr on loopback; SQLite in WAL with
//     synchronous=FULL), the same moves done straight on the account set as the ceiling, and their ratio;
//  2. BackupDatabase throughput, the download after it, and how far the resident memory of server
//     and client rises meanwhile.
// Run: bench_server [--goods N] (both), or [--moves-goods N] [--backup-goods N] [--moves N] [--postgres]
#include "bench/support/BenchArgs.h"
#include "bench/support/StepMeter.h"
#include "server/AccountSetStore.h"
#include "server/PgStore.h"
#include "tests/support/BksvrProcess.h"
#include "tests/support/PgCluster.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
struct Move {
    QString id, from, to;
    int level;
};

// A figure's name; PostgreSQL's are told apart, so scripts/bench-scale keeps both back ends.
QString figure(const QString& name, PgCluster* cluster)
{
    return cluster ? name + u" (PostgreSQL)"_s : name;
}

void logOn(WireClient& client, const BksvrProcess& server)
{
    client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
    QVariantList args { u"BENCH"_s, u"127.0.0.1"_s, QString() };
    client.callByRef(u"ConnectDb"_s, args);
    client.call(u"ChangeDb"_s, { u"ZT001"_s });
}

// Records of the two fullest deepest classes, moved over and back: every move a real one.
QList<Move> plannedMoves(AccountSet& db, int count)
{
    QString error;
    auto classes = db.query(u"SELECT ParId, max(Level) FROM Goods WHERE HasChild = 0 GROUP BY ParId"
                            " ORDER BY max(Level) DESC, count(*) DESC, ParId LIMIT 2"_s,
        &error);
    QVariantList a, b, row;
    if (!classes || !classes->next(a, &error) || !classes->next(b, &error) || a[1] != b[1])
        throw Exception(u"no two classes to move between: "_s + error);
    auto records = db.query(
        u"SELECT TypeId FROM Goods WHERE ParId = '%1' LIMIT %2"_s.arg(a[0].toString()).arg(count / 2),
        &error);
    QList<Move> there, back;
    while (records->next(row, &error)) {
        there.append({ row[0].toString(), a[0].toString(), b[0].toString(), a[1].toInt() });
        back.append({ row[0].toString(), b[0].toString(), a[0].toString(), a[1].toInt() });
    }
    return there + back;
}

double movesDirect(AccountSet& db, const QList<Move>& moves)
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    for (const Move& m : moves) {
        ProcParams params { { u"@szDBName"_s, u"Goods"_s }, { u"@szOldId"_s, m.id },
            { u"@szOldParId"_s, m.from }, { u"@szNewParid"_s, m.to }, { u"@NewLeveal"_s, m.level } };
        int code = -100;
        if (!db.execProcedure(u"P_BaseInfo_MoveNode"_s, params, { u"127.0.0.1"_s, u"BENCH"_s }, &code, &error)
            || code != 0)
            throw Exception(u"direct move failed: "_s + error);
    }
    return moves.size() / (clock.nsecsElapsed() / 1e9);
}

double movesThroughWire(WireClient& client, const QList<Move>& moves)
{
    auto param = [](const QString& name, const QVariant& value) {
        return QVariant(QVariantList { name, value, value.typeId() == QMetaType::Int ? 3 : 1, 0, 0, 0, 0 });
    };
    QElapsedTimer clock;
    clock.start();
    for (const Move& m : moves) {
        const QVariantList packed { param(u"@szDBName"_s, u"Goods"_s), param(u"@szOldId"_s, m.id),
            param(u"@szOldParId"_s, m.from), param(u"@szNewParid"_s, m.to), param(u"@NewLeveal"_s, m.level),
            param(u"@szNewID"_s, QString()) };
        if (client.call(u"ExecSP"_s, { u"P_BaseInfo_MoveNode;1"_s, packed, QVariant() }).result
            != QVariant(0))
            throw Exception(u"wire move refused: "_s + m.id);
    }
    return moves.size() / (clock.nsecsElapsed() / 1e9);
}

// The bksvr arguments of a back end with a fresh demo of goods: none for SQLite, --pg on the cluster.
QStringList backend(PgCluster* cluster, int goods)
{
    if (!cluster)
        return {};
    static int catalogues = 0;
    const QString conninfo = cluster->conninfo(u"bench%1"_s.arg(++catalogues));
    QString output;
    if (BksvrProcess::run(
            { u"--pg"_s, conninfo, u"--init-demo"_s, u"--goods"_s, QString::number(goods) }, &output, 3600000)
        != 0)
        throw Exception(output);
    return { u"--pg"_s, conninfo };
}

std::unique_ptr<AccountSetSource> storeOf(const QStringList& backend, const QString& dataDir, QString* error)
{
    if (backend.isEmpty())
        return AccountSetStore::open(dataDir, error);
    return PgStore::open(backend.value(1), dataDir + u"/backup"_s, error);
}

void benchMoves(int count, int goods, PgCluster* cluster)
{
    const char* name = cluster ? "PostgreSQL" : "SQLite";
    const QStringList args = backend(cluster, goods);
    BksvrProcess server;
    QString error;
    if (!server.start(args, &error, goods))
        throw Exception(error);
    auto store = storeOf(args, server.dataDir(), &error);
    auto db = store ? store->openSet(u"ZT001"_s, &error) : nullptr;
    if (!db)
        throw Exception(error);
    const QList<Move> moves = plannedMoves(*db, count);
    WireClient client;
    logOn(client, server);

    // Each side twice, interleaved, best of two: the machine is shared.
    double direct = 0, wire = 0;
    for (int round = 0; round < 2; ++round) {
        direct = std::max(direct, movesDirect(*db, moves));
        wire = std::max(wire, movesThroughWire(client, moves));
    }
    std::printf("%s: moves (%lld per run, %d goods)\n", name, qlonglong(moves.size()), goods);
    std::printf("  direct on the account set: %8.0f moves/s\n", direct);
    std::printf("  through the wire:          %8.0f moves/s\n", wire);
    std::printf("  wire / direct:             %8.0f %%   (goal >= 85 %%)\n", 100 * wire / direct);
    StepMeter::Figure(figure(u"server moves/s direct"_s, cluster), goods, direct, u"/s"_s);
    StepMeter::Figure(figure(u"server moves/s through the wire"_s, cluster), goods, wire, u"/s"_s);
    StepMeter::Figure(figure(u"wire / direct (goal >= 85 %)"_s, cluster), goods, 100 * wire / direct, u"%"_s);
    db.reset();
    QString report;
    QStringList check = args + QStringList { u"--check"_s };
    if (!cluster)
        check << server.dataDir();
    const int checked = BksvrProcess::run(check, &report, 3600000);
    std::printf("  bksvr --check afterwards:  %s\n", checked == 0 ? "passed" : qPrintable(report));
}

void benchBackup(int goods, PgCluster* cluster)
{
    const char* name = cluster ? "PostgreSQL" : "SQLite";
    const QStringList serverArgs = backend(cluster, goods);
    BksvrProcess server;
    QString error;
    if (!server.start(serverArgs, &error, goods))
        throw Exception(error);
    // The SQLite file's size stands for the account set's on both back ends: the same demo data.
    const QString file = server.dataDir() + u"/ZT001.db"_s;
    const double mb = QFileInfo(file).size() / 1e6;
    WireClient client;
    logOn(client, server);
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 serverBefore = StepMeter::StatusKb(server.pid(), "VmRSS:");
    const qint64 clientBefore = StepMeter::StatusKb(self, "VmRSS:");
    StepMeter meter(server.pid());
    meter.Start();
    QVariantList args { u"ZT001"_s, u"ZT001-bench"_s, u"ZT001"_s, 0 };
    const QVariant made = client.callByRef(u"BackupDatabase"_s, args);
    const double backupSeconds = meter.WallMs() / 1e3;
    if (made != QVariant(0))
        throw Exception(u"BackupDatabase answered "_s + made.toString());
    meter.Report(u"log-on backup: snapshot + compression"_s, goods);
    const qint64 serverPeak = StepMeter::StatusKb(server.pid(), "VmHWM:");

    QTemporaryDir target;
    QFile local(target.filePath(u"ZT001-bench.ZIP"_s));
    if (!local.open(QIODevice::WriteOnly))
        throw Exception(local.errorString());
    meter.Start();
    const WireDownload download = client.download(u"ZT001-bench"_s, local);
    const double downloadSeconds = meter.WallMs() / 1e3;
    local.close();
    if (!download.errorText.isEmpty())
        throw Exception(download.errorText);
    meter.Report(u"log-on backup: download"_s, goods);

    const qint64 clientPeak = StepMeter::StatusKb(self, "VmHWM:");
    std::printf("%s: backup of a %.0f MB account set (%d goods)\n", name, mb, goods);
    std::printf("  BackupDatabase (snapshot or dump + deflate): %6.2f s  %6.1f MB/s   (goal >= 100 MB/s)\n",
        backupSeconds, mb / backupSeconds);
    std::printf("  archive %.1f MB, download %6.2f s  %6.1f MB/s\n", download.written / 1e6, downloadSeconds,
        download.written / 1e6 / downloadSeconds);
    std::printf("  server resident %6.1f MB before, peak %6.1f MB during: +%.1f MB   (goal <= 64)\n",
        serverBefore / 1024.0, serverPeak / 1024.0, (serverPeak - serverBefore) / 1024.0);
    std::printf("  client resident %6.1f MB before, peak %6.1f MB during: +%.1f MB   (goal <= 64)\n",
        clientBefore / 1024.0, clientPeak / 1024.0, (clientPeak - clientBefore) / 1024.0);
    StepMeter::Figure(figure(u"account set size"_s, cluster), goods, mb, u"MB"_s);
    StepMeter::Figure(
        figure(u"backup rate (goal >= 100 MB/s)"_s, cluster), goods, mb / backupSeconds, u"MB/s"_s);
    StepMeter::Figure(figure(u"backup: server memory growth (goal <= 64)"_s, cluster), goods,
        (serverPeak - serverBefore) / 1024.0, u"MB"_s);
    StepMeter::Figure(figure(u"backup: tool memory growth (goal <= 64)"_s, cluster), goods,
        (clientPeak - clientBefore) / 1024.0, u"MB"_s);
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    BenchArgs::UseBuiltBksvr(NS_BKSVR_BUILT);
    const BenchArgs args(app.arguments());
    const int goods = args.Option(u"--goods"_s, 0);
    try {
        PgCluster cluster;
        QList<PgCluster*> backends { nullptr };
        if (args.Has(u"--postgres"_s)) {
            QString error;
            if (!cluster.start(&error, true))
                throw Exception(error);
            backends.append(&cluster);
        }
        for (PgCluster* pg : backends) {
            benchMoves(
                args.Option(u"--moves"_s, 3000), args.Option(u"--moves-goods"_s, goods ? goods : 100000), pg);
            benchBackup(args.Option(u"--backup-goods"_s, goods ? goods : 550000), pg);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

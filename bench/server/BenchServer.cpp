// One run, two measurements on demo account sets, on SQLite and, with --postgres, on PostgreSQL
// too (a throwaway cluster of its own):
//  1. node moves per second through the wire (bksvr on loopback; SQLite in WAL with
//     synchronous=FULL) and the same moves done straight on the account set as the ceiling, taking
//     turns in small blocks; the ratio of each run, and the round trip of a call without the database;
//  2. BackupDatabase throughput, the download after it, and how far the resident memory of server
//     and client rises meanwhile.
// Run: bench_server [--goods N] (both), or [--moves-goods N] [--backup-goods N] [--moves N] [--runs N]
// [--postgres]; --moves records are moved over and back in each of --runs runs.
#include "bench/support/BenchArgs.h"
#include "bench/support/StepMeter.h"
#include "server/AccountSetStore.h"
#include "server/HeapSettings.h"
#include "server/PgStore.h"
#include "server/SqliteConnection.h"
#include "tests/support/BksvrProcess.h"
#include "tests/support/PgCluster.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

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

// Records of the two fullest deepest classes, each with its move over and its move back: every
// move a real one.
QList<std::pair<Move, Move>> plannedMoves(AccountSet& db, int count)
{
    QString error;
    auto classes = db.query(u"SELECT ParId, max(Level) FROM Goods WHERE HasChild = 0 GROUP BY ParId"
                            " ORDER BY max(Level) DESC, count(*) DESC, ParId LIMIT 2"_s,
        &error);
    QVariantList a, b, row;
    if (!classes || !classes->next(a, &error) || !classes->next(b, &error) || a[1] != b[1])
        throw Exception(u"no two classes to move between: "_s + error);
    auto records = db.query(
        u"SELECT TypeId FROM Goods WHERE ParId = '%1' LIMIT %2"_s.arg(a[0].toString()).arg(count), &error);
    QList<std::pair<Move, Move>> moves;
    while (records->next(row, &error))
        moves.append({ { row[0].toString(), a[0].toString(), b[0].toString(), a[1].toInt() },
            { row[0].toString(), b[0].toString(), a[0].toString(), a[1].toInt() } });
    return moves;
}

// One way of moving a record.
using Mover = std::function<void(const Move&)>;

// What moves cost: wall time, and the CPU time of this process and of the server.
struct Cost {
    double seconds = 0, ownCpuMs = 0, serverCpuMs = 0;

    Cost& operator+=(const Cost& other)
    {
        seconds += other.seconds;
        ownCpuMs += other.ownCpuMs;
        serverCpuMs += other.serverCpuMs;
        return *this;
    }
};

Cost timed(const Mover& mover, const QList<Move>& moves, qint64 serverPid)
{
    const qint64 ownCpu = StepMeter::OwnCpuNs(), serverCpu = StepMeter::ProcessCpuMs(serverPid);
    QElapsedTimer clock;
    clock.start();
    for (const Move& m : moves)
        mover(m);
    return { clock.nsecsElapsed() / 1e9, (StepMeter::OwnCpuNs() - ownCpu) / 1e6,
        double(StepMeter::ProcessCpuMs(serverPid) - serverCpu) };
}

Mover directMover(AccountSet& db)
{
    return [&db](const Move& m) {
        ProcParams params { { u"@szDBName"_s, u"Goods"_s }, { u"@szOldId"_s, m.id },
            { u"@szOldParId"_s, m.from }, { u"@szNewParid"_s, m.to }, { u"@NewLeveal"_s, m.level } };
        int code = -100;
        QString error;
        if (!db.execProcedure(u"P_BaseInfo_MoveNode"_s, params, { u"127.0.0.1"_s, u"BENCH"_s }, &code, &error)
            || code != 0)
            throw Exception(u"direct move failed: "_s + error);
    };
}

Mover wireMover(WireClient& client)
{
    return [&client](const Move& m) {
        auto param = [](const QString& name, const QVariant& value) {
            return QVariant(
                QVariantList { name, value, value.typeId() == QMetaType::Int ? 3 : 1, 0, 0, 0, 0 });
        };
        const QVariantList packed { param(u"@szDBName"_s, u"Goods"_s), param(u"@szOldId"_s, m.id),
            param(u"@szOldParId"_s, m.from), param(u"@szNewParid"_s, m.to), param(u"@NewLeveal"_s, m.level),
            param(u"@szNewID"_s, QString()) };
        if (client.call(u"ExecSP"_s, { u"P_BaseInfo_MoveNode;1"_s, packed, QVariant() }).result
            != QVariant(0))
            throw Exception(u"wire move refused: "_s + m.id);
    };
}

// Seconds per call of a call that touches no database: what the wire itself costs.
double emptyCallSeconds(WireClient& client, int calls)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i)
        client.call(u"KeepConnection"_s);
    return clock.nsecsElapsed() / 1e9 / calls;
}

struct MoveRun {
    Cost direct, wire;
    qsizetype moves = 0; // by each side
    QList<double> blockRatios; // wire rate / direct rate of each block's pair of turns

    // A stall of the shared disk (often hundreds of ms) lands in one block and swings the totals;
    // the median of the paired blocks is what the wire adds to a move.
    double medianRatio() const { return StepMeter::Median(blockRatios); }
};

// Both sides move the same records in small blocks, taking turns: one moves a block over, the other
// moves it back, and who goes first alternates. Each side thus does the same moves on the same
// data, and a stretch of a slow disk falls on both. Between blocks, untimed, settle() checkpoints
// the WAL: otherwise the checkpoint, which comes every so many moves, would fall on one side.
MoveRun interleavedRun(const Mover& direct, const Mover& wire, const QList<std::pair<Move, Move>>& planned,
    qint64 serverPid, const std::function<void()>& settle)
{
    constexpr qsizetype Block = 25;
    MoveRun run;
    for (qsizetype start = 0, block = 0; start < planned.size(); start += Block, ++block) {
        QList<Move> over, back;
        for (const auto& [there, again] : planned.mid(start, Block)) {
            over.append(there);
            back.append(again);
        }
        const bool directFirst = block % 2 == 0;
        settle();
        const Cost first = timed(directFirst ? direct : wire, over, serverPid);
        settle();
        const Cost second = timed(directFirst ? wire : direct, back, serverPid);
        run.direct += directFirst ? first : second;
        run.wire += directFirst ? second : first;
        run.blockRatios.append(directFirst ? first.seconds / second.seconds : second.seconds / first.seconds);
        run.moves += over.size();
    }
    return run;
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

void benchMoves(int count, int runs, int goods, PgCluster* cluster)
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
    const QList<std::pair<Move, Move>> planned = plannedMoves(*db, count);
    WireClient client;
    logOn(client, server);
    const Mover direct = directMover(*db), wire = wireMover(client);
    std::unique_ptr<SqliteConnection> checkpointer;
    if (!cluster)
        checkpointer
            = SqliteConnection::open(server.dataDir() + u"/ZT001.db"_s, SqliteConnection::Existing, &error);
    const std::function<void()> settle = [&checkpointer] {
        QString failure;
        if (checkpointer && !checkpointer->exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s, &failure))
            throw Exception(u"checkpoint failed: "_s + failure);
    };

    std::printf("%s: moves (%d goods; each run: %lld moves by each side, in turns)\n", name, goods,
        qlonglong(planned.size()));
    const double emptyCall = emptyCallSeconds(client, 2000);
    double worst = 1e9, worstTotals = 0, directRate = 0, wireRate = 0;
    for (int i = 1; i <= runs; ++i) {
        const MoveRun run = interleavedRun(direct, wire, planned, server.pid(), settle);
        const double d = run.moves / run.direct.seconds, w = run.moves / run.wire.seconds;
        const double perMove = 1000.0 / run.moves; // us per move from ms
        std::printf(
            "  run %d: direct %5.0f moves/s, wire %5.0f moves/s: %5.1f %%, median of the blocks %5.1f %%;"
            " CPU us a move: direct %.0f, wire %.0f in the server + %.0f in the client\n",
            i, d, w, 100 * w / d, 100 * run.medianRatio(), run.direct.ownCpuMs * perMove,
            run.wire.serverCpuMs * perMove, run.wire.ownCpuMs * perMove);
        if (100 * run.medianRatio() < worst) {
            worst = 100 * run.medianRatio();
            worstTotals = 100 * w / d;
            directRate = d;
            wireRate = w;
        }
    }
    std::printf(
        "  worst run, wire / direct: median of the blocks %5.1f %%, totals %5.1f %%   (goal >= 85 %%)\n",
        worst, worstTotals);
    std::printf("  a call without the database: %.0f us round trip\n", emptyCall * 1e6);
    StepMeter::Figure(figure(u"server moves/s direct"_s, cluster), goods, directRate, u"/s"_s);
    StepMeter::Figure(figure(u"server moves/s through the wire"_s, cluster), goods, wireRate, u"/s"_s);
    StepMeter::Figure(figure(u"wire / direct, worst run (goal >= 85 %)"_s, cluster), goods, worst, u"%"_s);
    StepMeter::Figure(figure(u"wire / direct, that run's totals"_s, cluster), goods, worstTotals, u"%"_s);
    StepMeter::Figure(figure(u"server call round trip"_s, cluster), goods, emptyCall * 1e6, u"us"_s);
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
    // The server logs how long each part took.
    const QRegularExpressionMatch parts = QRegularExpression(
        u"backup ZT001-bench: snapshot (\\d+) ms, archive (\\d+) ms .*to disk (\\d+) ms"_s)
                                              .match(server.log());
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
    if (parts.hasMatch()) {
        std::printf("    snapshot %s ms, deflating into the archive %s ms, archive to disk %s ms\n",
            qPrintable(parts.captured(1)), qPrintable(parts.captured(2)), qPrintable(parts.captured(3)));
        StepMeter::Figure(u"backup part: snapshot"_s, goods, parts.captured(1).toDouble(), u"ms"_s);
        StepMeter::Figure(
            u"backup part: deflate into the archive"_s, goods, parts.captured(2).toDouble(), u"ms"_s);
        StepMeter::Figure(u"backup part: archive to disk"_s, goods, parts.captured(3).toDouble(), u"ms"_s);
    }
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
    // The direct moves run under bksvr's heap settings: without them glibc's trimming costs each
    // move tens of microseconds that the server never pays, and the ceiling comes out too low.
    HeapSettings::keepFreedMemory();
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
            benchMoves(args.Option(u"--moves"_s, 1000), args.Option(u"--runs"_s, 3),
                args.Option(u"--moves-goods"_s, goods ? goods : 100000), pg);
            benchBackup(args.Option(u"--backup-goods"_s, goods ? goods : 550000), pg);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

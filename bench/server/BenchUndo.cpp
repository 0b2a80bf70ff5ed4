// The undo of a batch beside the paste of the same batch, on a demo account set through the wire
// (bksvr on loopback, WAL with synchronous=FULL): the paste as the tool makes it (BeginMoveBatch,
// one ExecSP per record, EndMoveBatch), the preview, and the undo in one transaction.
// Run: bench_undo [--records N] [--goods N]
#include "base/Exception.h"
#include "bench/support/BenchArgs.h"
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"
#include "tests/support/BksvrProcess.h"
#include "wire/ServerGuids.h"
#include "wire/WireClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// leaves() skips records whose parent is already this id, so every move in paste() changes a
// parent; the moved records are given level 3, one below this one.
const QString Destination = u"0000100002"_s; // 电动工具, level 2

// A record to move and the parent it has before the move; the procedure is told both the old and
// the new parent.
struct Cut {
    QString id, parId;
};

// Reads the server's database file read-only, before any client connects. It takes the first count
// leaf goods by TypeId that are not under Destination and whose TypeId does not start with 99999.
// Both rounds reuse this list, so round two relies on round one's undo putting every record back
// under its old parent.
QList<Cut> leaves(const BksvrProcess& server, int count)
{
    QString error;
    auto db = SqliteConnection::open(server.dataDir() + u"/ZT001.db"_s, SqliteConnection::ReadOnly, &error);
    if (!db)
        throw Exception(error);
    SqliteStatement q(db->handle(),
        u"SELECT TypeId, ParId FROM Goods WHERE HasChild = 0 AND ParId <> ?1 AND TypeId NOT LIKE '99999%'"
        u" ORDER BY TypeId LIMIT ?2"_s);
    q.bind(1, Destination).bind(2, qint64(count));
    QList<Cut> cut;
    while (q.step())
        cut.append({ q.text(0), q.text(1) });
    // Too small a demo fails here, before any timing, rather than timing a shorter batch.
    if (cut.size() < count)
        throw Exception(u"only %1 records to move"_s.arg(cut.size()));
    return cut;
}

// 1,500,000,000 ns elapsed give 1.5 s.
double seconds(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1e9;
}

qint64 paste(WireClient& client, const QList<Cut>& cut)
{
    // Packs one procedure parameter as seven items: name, value, type code 3 for an int value and
    // 1 for any other, then four zeros.
    auto param = [](const QString& name, const QVariant& value) {
        return QVariant(QVariantList { name, value, value.typeId() == QMetaType::Int ? 3 : 1, 0, 0, 0, 0 });
    };
    // The count announced to BeginMoveBatch is the number of records moved; the id it returns
    // names the batch for the preview and the undo.
    const qint64 batch
        = client.call(u"BeginMoveBatch"_s, { u"Goods"_s, u"商品"_s, u"电动工具的下一级"_s, int(cut.size()) })
              .result.toLongLong();
    for (const Cut& c : cut) {
        const QVariantList packed { param(u"@szDBName"_s, u"Goods"_s), param(u"@szOldId"_s, c.id),
            param(u"@szOldParId"_s, c.parId), param(u"@szNewParid"_s, Destination), param(u"@NewLeveal"_s, 3),
            param(u"@szNewID"_s, QString()) };
        // Any result other than integer 0 counts as a refusal and ends the benchmark through the
        // exception.
        if (client.call(u"ExecSP"_s, { u"P_BaseInfo_MoveNode;1"_s, packed, QVariant() }).result
            != QVariant(0))
            throw Exception(u"move refused: "_s + c.id);
    }
    // The batch is closed after the last move and before its preview and undo.
    client.call(u"EndMoveBatch"_s);
    return batch;
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Must run before the server starts, since the server process is found through NS_BKSVR.
    BenchArgs::UseBuiltBksvr(NS_BKSVR_BUILT);
    const BenchArgs args(app.arguments());
    // Defaults: 1000 records on a demo of 100000 goods.
    const int records = args.Option(u"--records"_s, 1000);
    const int goods = args.Option(u"--goods"_s, 100000);
    try {
        BksvrProcess server;
        QString error;
        if (!server.start({}, &error, goods))
            throw Exception(error);
        // The records are chosen once, before the first paste changes any parent.
        const QList<Cut> cut = leaves(server, records);
        WireClient client;
        client.connectToServer(server.host(), server.port(), ServerGuids::defaultGuid());
        QVariantList logOn { u"BENCH"_s, u"127.0.0.1"_s, QString() };
        client.callByRef(u"ConnectDb"_s, logOn);
        client.call(u"ChangeDb"_s, { u"ZT001"_s });

        std::printf(
            "batch of %d records, %d goods, WAL + synchronous=FULL, best of two rounds\n", records, goods);
        // Each best starts at 1e9 s, so the first round's time always replaces it and the minimum
        // of both rounds is printed.
        double pasteBest = 1e9, previewBest = 1e9, undoBest = 1e9;
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer clock;
            clock.start();
            const qint64 batch = paste(client, cut);
            pasteBest = std::min(pasteBest, seconds(clock));

            clock.restart();
            const QVariantList preview = client.call(u"PreviewUndoMoveBatch"_s, { batch }).result.toList();
            previewBest = std::min(previewBest, seconds(clock));
            // The third item of the preview must be 0 blocked rows; otherwise the undo timed next
            // would not restore the whole batch.
            if (preview.value(2).toInt() != 0)
                throw Exception(u"preview finds blocked rows"_s);

            clock.restart();
            const QVariantList undone = client.call(u"UndoMoveBatch"_s, { batch }).result.toList();
            undoBest = std::min(undoBest, seconds(clock));
            // The undo counts as done only with a nonzero first item and a second item equal to
            // the records moved.
            if (undone.value(0).toLongLong() == 0 || undone.value(1).toInt() != records)
                throw Exception(u"the undo did not run"_s);
        }
        // The rate is records over the best time: 1000 records in 0.5 s print 2000 records/s.
        std::printf(
            "  paste (one call per record): %8.3f s  %8.0f records/s\n", pasteBest, records / pasteBest);
        std::printf("  preview of the undo:         %8.3f s\n", previewBest);
        std::printf(
            "  undo (one transaction):      %8.3f s  %8.0f records/s\n", undoBest, records / undoBest);
        QString report;
        // Runs after both rounds of paste and undo; 0 prints "passed", anything else prints the
        // report.
        std::printf("  bksvr --check afterwards:    %s\n",
            server.check(&report) == 0 ? "passed" : qPrintable(report));
    } catch (const Exception& e) {
        // Any Exception, from the server start to a refused move, ends the run with exit code 1.
        std::fprintf(stderr, "bench_undo: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

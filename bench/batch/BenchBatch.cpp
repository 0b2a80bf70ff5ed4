// nodeshift-batch on a large demo: the dry run of a plan of --lines moves (leaf goods spread over
// many classes), the data module's own moves (a paste of as many other records, one batch), then
// the plan applied by the batch tool's classes in the same process against the same server. The
// batch's move rate is set beside the data module's, and so is its rate with the checks counted.
// Run: bench_batch [--goods N] [--lines N]
#include "base/Exception.h"
#include "batch/BatchProgress.h"
#include "batch/BatchRun.h"
#include "batch/PlanApplier.h"
#include "batch/PlanChecker.h"
#include "batch/PlanReader.h"
#include "bench/support/BenchArgs.h"
#include "bench/support/StepMeter.h"
#include "config/TSysConfig.h"
#include "data/TMoveBatchScope.h"
#include "data/TdmMain.h"
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"
#include "tests/support/BksvrProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Leaf {
    QString id, parId, code;
};

// Leaf goods outside the protected ones, the first count from offset, in id order.
QList<Leaf> Leaves(const BksvrProcess& server, int offset, int count)
{
    QString error;
    auto db = SqliteConnection::open(server.dataDir() + u"/ZT001.db"_s, SqliteConnection::ReadOnly, &error);
    if (!db)
        throw Exception(error);
    SqliteStatement q(db->handle(),
        u"SELECT TypeId, ParId, UserCode FROM Goods WHERE HasChild = 0 AND Level = 4"
        u" AND TypeId NOT LIKE '99999%' ORDER BY TypeId LIMIT ?1 OFFSET ?2"_s);
    q.bind(1, qint64(count)).bind(2, qint64(offset));
    QList<Leaf> leaves;
    while (q.step())
        leaves.append({ q.text(0), q.text(1), q.text(2) });
    if (leaves.size() < count)
        throw Exception(u"only %1 leaf goods at level 4"_s.arg(leaves.size()));
    return leaves;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Exception(u"cannot write "_s + path);
}

int RunBatch(const QStringList& args)
{
    std::FILE* quiet = std::fopen("/dev/null", "w");
    const int code = BatchRun(quiet, stderr).Run(args);
    std::fclose(quiet);
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    BenchArgs::UseBuiltBksvr(NS_BKSVR_BUILT);
    const BenchArgs args(app.arguments());
    const int goods = args.Option(u"--goods"_s, 100000);
    const int lines = args.Option(u"--lines"_s, 10000);
    try {
        BksvrProcess server;
        QString error;
        if (!server.start({}, &error, goods))
            throw Exception(error);
        QTemporaryDir dir;
        QFile::copy(QStringLiteral(NS_DEMO_DIR "/Movedata.cfg"), dir.filePath(u"Movedata.cfg"_s));
        WriteFile(dir.filePath(u"CONFIG.CFG"_s), server.clientConfig());

        // The plan moves every record one class over, to a class at level 3: the records go to level 4.
        const QList<Leaf> planned = Leaves(server, 0, lines);
        const QStringList classes { u"010201"_s, u"010202"_s, u"020101"_s, u"020102"_s, u"030101"_s };
        QString plan = u"类别,记录,目标,方式\r\n"_s;
        for (int i = 0; i < planned.size(); ++i)
            plan += u"商品,%1,%2,child\r\n"_s.arg(planned[i].code, classes[i % classes.size()]);
        const QString planFile = dir.filePath(u"plan.csv"_s);
        WriteFile(planFile, plan.toUtf8());
        const QStringList common { u"--config-dir"_s, dir.path(), u"--server"_s, server.host(),
            u"--account-set"_s, u"ZT001"_s, u"--plan"_s, planFile };

        std::printf("nodeshift-batch, plan of %d lines, %d goods\n", lines, goods);
        StepMeter meter(server.pid());
        meter.Start();
        if (RunBatch(common + QStringList { u"--dry-run"_s }) != BatchRun::Done)
            throw Exception(u"the dry run found problems"_s);
        meter.Report(u"batch dry run of %1 lines"_s.arg(lines), goods);
        const double dryMs = meter.WallMs();

        // The data module's own moves: a paste of as many other records into one class.
        SetSysConfigFileName(dir.filePath(u"Movedata.cfg"_s));
        TdmMain::SetServerConfigFileName(dir.filePath(u"CONFIG.CFG"_s));
        const QList<Leaf> pasted = Leaves(server, lines, lines);
        const QString destination = u"000030000100002"_s; // 洗洁精, level 3
        double moduleRate = 0;
        {
            TdmMain dm;
            dm.cnNet->SetHost(server.host());
            dm.cnNet->Open();
            dm.CheckAccountSetDB(u"ZT001"_s);
            meter.Start();
            {
                TMoveBatchScope batch(dm.MoveHistory, u"Goods"_s, u"bench"_s, int(pasted.size()));
                for (const Leaf& leaf : pasted)
                    dm.MoveBaseInfoNode(u"Goods"_s, leaf.id, leaf.parId, destination, 4);
            }
            meter.Report(u"data module moves of %1 records"_s.arg(lines), goods);
            moduleRate = lines / (meter.WallMs() / 1000.0);
        }

        // The plan applied by the batch tool's own classes, its checks and its moves timed apart.
        std::FILE* quiet = std::fopen("/dev/null", "w");
        double applyRate = 0;
        double wholeRate = 0;
        {
            TdmMain dm;
            dm.cnNet->SetHost(server.host());
            dm.cnNet->Open();
            dm.CheckAccountSetDB(u"ZT001"_s);
            meter.Start();
            QList<PlanStep> steps = PlanChecker(dm).Check(PlanReader::ReadFile(planFile));
            const double checkMs = meter.WallMs();
            BatchProgress progress(quiet, false);
            PlanApplier(dm, progress, u"plan.csv"_s, false).Apply(steps);
            meter.Report(u"batch apply of %1 lines (checks and moves)"_s.arg(lines), goods);
            int moved = 0; // a record that already stood in its class is skipped, not moved
            for (const PlanStep& step : steps) {
                if (step.Fails() || step.Status == PlanStep::State::NotRun)
                    throw Exception(u"line %1 not moved: %2"_s.arg(step.Line.Line).arg(step.Reason));
                moved += step.Status == PlanStep::State::Moved ? 1 : 0;
            }
            std::printf("  %d lines moved, %d already in place\n", moved, lines - moved);
            applyRate = moved / ((meter.WallMs() - checkMs) / 1000.0);
            wholeRate = moved / (meter.WallMs() / 1000.0);
        }
        std::fclose(quiet);

        std::printf("  dry run (log-on and checks):  %8.0f ms\n", dryMs);
        std::printf("  data module moves:            %8.0f records/s\n", moduleRate);
        std::printf("  batch moves:                  %8.0f lines/s  (%.0f %% of the data module's rate)\n",
            applyRate, 100.0 * applyRate / moduleRate);
        std::printf("  batch checks and moves:       %8.0f lines/s  (%.0f %%)\n", wholeRate,
            100.0 * wholeRate / moduleRate);
        StepMeter::Figure(
            u"batch move rate / data module rate"_s, goods, 100.0 * applyRate / moduleRate, u"%"_s);
        QString report;
        std::printf(
            "  bksvr --check afterwards: %s\n", server.check(&report) == 0 ? "passed" : qPrintable(report));
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_batch: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// Runs offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xcb under xvfb-run). The server runs
// in its own process. Usage: bench_mainwindow [goods]  (100,000 unless given)
// Steps: the root with 10,000 sibling classes; classes of 50,000 records, 10 % and 50 % of the goods;
// sorting the 50 % class by a number and a Chinese column; 1,000 moves through the data module and
// a paste of 1,000 records through the whole workflow, in up to five rounds taken in turns.
#include "bench/support/StepMeter.h"
#include "config/TSysConfig.h"
#include "controls/TSupGrids.h"
#include "data/TdmMain.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace DemoGoods;

namespace {

constexpr int RootClasses = 10000;
constexpr int Pasted = 1000;
constexpr int PriceColumn = 6;
constexpr int NameColumn = 2;

struct Gathered {
    QString path, id;
    int records;
    QString label;
};

// The classes to show, biggest last (the paste takes its records from it): 50,000 records, 10 %
// and 50 % of the goods; a size above half the goods or repeating another is left out.
QList<Gathered> ClassesFor(int goods)
{
    QList<Gathered> classes;
    const QList<Gathered> wanted { { Adjustable, AdjustableId, 50000, QStringLiteral("of 50,000 records") },
        { RingWrenches, RingWrenchesId, goods / 10, QStringLiteral("of 10 % of the goods") },
        { OpenEnd, OpenEndId, goods / 2, QStringLiteral("of 50 % of the goods") } };
    for (const Gathered& c : wanted) {
        if (c.records <= goods / 2 && std::none_of(classes.begin(), classes.end(), [&](const Gathered& o) {
                return o.records == c.records;
            }))
            classes.append(c);
    }
    return classes;
}

// Gathers records from all over the goods into the classes, and puts RootClasses sibling classes
// under the root.
bool PrepareData(const QString& dataDir, const QList<Gathered>& classes, QString* error)
{
    AccountSetFile db(dataDir + QStringLiteral("/ZT001.db"));
    QStringList targets;
    for (const Gathered& c : classes)
        targets.append(QStringLiteral("'%1'").arg(c.id));
    for (const Gathered& c : classes) {
        const int have = db.Count(QStringLiteral("SELECT count(*) FROM Goods WHERE ParId = '%1'").arg(c.id));
        db.Exec(QStringLiteral(
            "UPDATE Goods SET ParId = '%1', Level = 5 WHERE TypeId IN (SELECT TypeId FROM Goods"
            " WHERE HasChild = 0 AND Level > 0 AND ParId NOT IN (%3) AND TypeId NOT LIKE '99999%%'"
            " ORDER BY RecNo LIMIT %2)")
                    .arg(c.id)
                    .arg(c.records - have)
                    .arg(targets.join(u',')));
    }
    const int siblings
        = RootClasses - db.Count(QStringLiteral("SELECT count(*) FROM Goods WHERE ParId = '00000'"));
    db.Exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1)"
        " INSERT INTO Goods (RecNo, TypeId, ParId, Level, HasChild, UserCode, FullName)"
        " SELECT (SELECT max(RecNo) FROM Goods) + 1 + i, CAST(10000 + i AS TEXT), '00000', 1, 1,"
        " 'CL' || (10000 + i), '分类' || i FROM n;"
        "UPDATE Goods SET HasChild = EXISTS (SELECT 1 FROM Goods c WHERE c.ParId = Goods.TypeId)"
        " WHERE Level > 1")
                .arg(siblings));
    *error = db.Error();
    return error->isEmpty();
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("NS_BKSVR"))
        qputenv("NS_BKSVR", NS_BKSVR_PATH);
    QApplication app(argc, argv);
    const int goods = argc > 1 ? atoi(argv[1]) : 100000;
    const QList<Gathered> classes = ClassesFor(goods);
    if (classes.isEmpty() || classes.last().records < 2 * Pasted) {
        std::fprintf(stderr, "%d goods are too few for a class of %d records\n", goods, 2 * Pasted);
        return 1;
    }
    const Gathered& big = classes.last();

    std::printf("preparing a demo account set with %d goods, %lld classes gathered, %d root classes ...\n",
        goods, qlonglong(classes.size()), RootClasses);
    MainFixture f;
    MainFixture::Options options;
    options.goods = goods;
    options.testTreeModel = false;
    options.prepareData
        = [&classes](const QString& dir, QString* error) { return PrepareData(dir, classes, error); };
    QString error;
    if (!f.Start(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfmMain& w = f.Window();
    f.ChooseCategory(0);
    StepMeter meter(f.Server().pid());

    const auto showRoot = [&] {
        f.ClickNode(f.Node(Root));
        QCoreApplication::processEvents();
    };
    meter.Measure(
        QStringLiteral("show the root: %1 sibling classes").arg(RootClasses), goods, 3,
        [&] { f.ClickNode(f.Node(Hardware)); }, showRoot);

    // Showing a class: the query, the grid fill and the rebuild of its sub-nodes, until painted.
    f.ShowPath(Wrenches);
    for (const Gathered& c : classes) {
        TTreeNode* node = f.ShowPath(c.path);
        if (!node || node->Count() != c.records) {
            std::fprintf(stderr, "%s holds %d records, not %d\n", qPrintable(c.path),
                node ? node->Count() : -1, c.records);
            return 1;
        }
        meter.Measure(
            QStringLiteral("show a class %1").arg(c.label), goods, 3, [&] { f.ClickNode(f.Node(Wrenches)); },
            [&] {
                f.ClickNode(f.Node(c.path));
                QCoreApplication::processEvents();
            });
    }
    meter.Measure(QStringLiteral("  of which the query alone"), goods, 3, {}, [&] {
        f.Dm().QueryBaseInfoFmt(SysConfig()->GetSelectNodesByParentIDSQL(), { Table, big.id });
    });
    f.ClickNode(f.Node(Wrenches));
    f.ClickNode(f.Node(big.path));
    for (const auto& [column, what] :
        { std::pair { PriceColumn, "a number" }, std::pair { NameColumn, "a Chinese" } })
        meter.Measure(QStringLiteral("sort that class by %1 column").arg(QLatin1StringView(what)), goods, 3,
            {}, [&, column = column] {
                w.gBaseInfo->HeaderClick(column);
                QCoreApplication::processEvents();
            });

    // The same number of moves straight through the data module, without the window (what the
    // server and the connection take), and a paste of 1,000 records through the whole workflow
    // (cut a range of the class, paste it as children of 螺丝刀), in turns. Each move costs about
    // an fsync, and a disk or WAL state that one side met alone (a checkpoint, another program's
    // writes) swung the ratio by tens of percent: rounds alternate which side goes first, and each
    // side's rate is that of its median round, so one stalled round does not decide the figure.
    // The two steps' lines are the first round's.
    const int rounds = std::clamp(big.records / (2 * Pasted), 1, 5);
    const int journalBefore = f.Db().Count(QStringLiteral("SELECT count(*) FROM MoveJournal"));
    PaintCounter counter;
    w.sbMainPanels[2]->installEventFilter(&counter);
    QList<double> directMs, pasteMs;
    double directCpuMs = 0, pasteCpuMs = 0;
    double lastMoved = 0;
    qint64 lastMovedCpuNs = 0;
    // Runs between every two records, so it costs the paste as little as it can.
    const QString allMoved = TMoveRules::MovedCountText(Pasted);
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!lastMoved && w.sbMainPanels[2]->text() == allMoved) {
            lastMoved = meter.WallMs();
            lastMovedCpuNs = StepMeter::OwnCpuNs();
        }
    });
    for (int round = 0; round < rounds; ++round) {
        // The class afresh: the rows moved before have left it.
        f.ClickNode(f.Node(Wrenches));
        f.ClickNode(f.Node(big.path));
        QStringList direct;
        for (int row = Pasted + 1; row <= 2 * Pasted; ++row)
            direct.append(f.GridId(row));
        const auto moveDirect = [&] {
            meter.Start();
            const qint64 cpuNs = StepMeter::OwnCpuNs();
            for (const QString& id : direct)
                f.Dm().MoveBaseInfoNode(Table, id, big.id, PliersId, 4);
            const double ms = meter.WallMs();
            directMs.push_back(ms);
            directCpuMs += (StepMeter::OwnCpuNs() - cpuNs) / 1e6;
            if (round == 0)
                meter.Report(QStringLiteral("%1 moves through the data module").arg(Pasted), goods);
            return ms;
        };
        const auto paste = [&] {
            f.ClickRow(1);
            f.ShiftClickRow(Pasted);
            f.PressShortcut(w.gBaseInfo, Qt::Key_C);
            f.ShowPath(Screwdrivers);
            lastMoved = 0;
            watch.start();
            meter.Start();
            const qint64 cpuNs = StepMeter::OwnCpuNs();
            f.PressShortcut(w.tvBaseInfo, Qt::Key_S);
            const double total = meter.WallMs();
            watch.stop();
            if (round == 0)
                meter.Report(QStringLiteral("paste %1 records (whole workflow)").arg(Pasted), goods);
            pasteMs.push_back(lastMoved);
            pasteCpuMs += (lastMovedCpuNs - cpuNs) / 1e6;
            std::printf("round %d: paste %d records: %.0f ms in all (moves until the last count: %.0f ms)\n",
                round + 1, Pasted, total, lastMoved);
        };
        double ms = 0;
        if (round % 2 == 0) {
            ms = moveDirect();
            paste();
        } else {
            paste();
            ms = moveDirect();
        }
        std::printf("round %d: %d moves through the data module: %.0f ms\n", round + 1, Pasted, ms);
    }
    const int moves = rounds * Pasted;
    const int moved = f.Db().Count(QStringLiteral("SELECT count(*) FROM MoveJournal")) - journalBefore;
    std::printf("%d rounds of %d moves each way, the data module first in odd rounds\n", rounds, Pasted);
    const double directRate = Pasted / (StepMeter::Median(directMs) / 1000);
    const double pasteRate = Pasted / (StepMeter::Median(pasteMs) / 1000);
    StepMeter::Figure(
        QStringLiteral("moves/s through the data module"), goods, directRate, QStringLiteral("/s"));
    StepMeter::Figure(
        QStringLiteral("moves/s of the paste workflow"), goods, pasteRate, QStringLiteral("/s"));
    StepMeter::Figure(QStringLiteral("paste / data module (goal >= 90 %)"), goods,
        100 * pasteRate / directRate, QStringLiteral("%"));
    // The disk does not blur what the tool itself spends on a move.
    StepMeter::Figure(QStringLiteral("tool CPU per move through the data module"), goods,
        1000 * directCpuMs / moves, QStringLiteral("us"));
    StepMeter::Figure(QStringLiteral("tool CPU per move of the paste workflow"), goods,
        1000 * pasteCpuMs / moves, QStringLiteral("us"));
    StepMeter::Figure(QStringLiteral("status panel paints during the paste"), goods,
        double(counter.paints) / rounds, QString());
    return moved == 2 * moves ? 0 : 1;
}

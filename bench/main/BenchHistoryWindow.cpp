// How long the 搬移记录 window takes to open (construction, the first page of batches and of the
// newest batch's rows, the first paint) over an account set with 10,000 journalled moves in ten
// batches, and how long a scroll to the end of a batch's rows takes (the next page). Offscreen
// unless QT_QPA_PLATFORM says otherwise.
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TMoveBatchRowModel.h"
#include "ui/main/TfmMoveHistory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int Goods = 100000;
constexpr int Batches = 10;
constexpr int Journalled = 10000;

// Ten batches of a thousand moves each, journalled as the server journals a paste.
bool JournalMoves(const QString& dataDir, QString* error)
{
    AccountSetFile db(dataDir + QStringLiteral("/ZT001.db"));
    db.Exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
        " INSERT INTO MoveBatches (BatchId, CreatedAt, ComputerName, TableName, Category, Destination,"
        " PlannedCount) SELECT i, '2026-12-01T10:00:00.000', 'BENCH', 'Goods', '商品', '电动工具的下一级', %2"
        " FROM n;"
        "INSERT INTO MoveJournal (MovedAt, ComputerName, TableName, RecordId, OldParId, NewParId, OldLevel,"
        " NewLevel, BatchId) SELECT '2026-12-01T10:00:00.000', 'BENCH', 'Goods', TypeId, ParId, '0000100002',"
        " Level, 3, (row_number() OVER (ORDER BY TypeId) - 1) / %2 + 1 FROM Goods WHERE HasChild = 0"
        " ORDER BY TypeId LIMIT %3")
                .arg(Batches)
                .arg(Journalled / Batches)
                .arg(Journalled));
    *error = db.Error();
    return error->isEmpty();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("NS_BKSVR"))
        qputenv("NS_BKSVR", NS_BKSVR_PATH);
    QApplication app(argc, argv);

    MainFixture f;
    MainFixture::Options options;
    options.goods = Goods;
    options.prepareData = JournalMoves;
    QString error;
    if (!f.Start(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfmMain& w = f.Window();
    std::vector<double> opening, scrolling;
    int rows = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        w.UpdateActions();
        w.acMoveHistory->trigger();
        auto* form = w.findChild<TfmMoveHistory*>();
        if (!form)
            return 1;
        form->repaint();
        QApplication::processEvents();
        opening.push_back(clock.nsecsElapsed() / 1e6);
        rows = form->FRows->rowCount();

        clock.restart();
        form->tvRows->scrollToBottom();
        QApplication::processEvents();
        scrolling.push_back(clock.nsecsElapsed() / 1e6);
        delete form;
    }
    std::printf("搬移记录 over %d journalled moves in %d batches (%d goods), median of 5\n", Journalled,
        Batches, Goods);
    std::printf(
        "  opening the window (first %d rows of the newest batch): %7.1f ms   (goal well under 1 s)\n", rows,
        Median(opening));
    std::printf("  scrolling to the end of the rows (next page):           %7.1f ms\n", Median(scrolling));
    return 0;
}

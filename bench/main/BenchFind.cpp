// Figures of the find bar against bksvr with 1,000,000 goods: a code-prefix search, a name
// fragment (more matches than the list shows, so the count runs too), and revealing a found
// record three classes down, each end to end through the window. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise. Building the demo takes a while.
#include "config/TSysConfig.h"
#include "controls/TSupGrids.h"
#include "data/TdmMain.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TFindBar.h"
#include "ui/main/TFoundRecordsModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace DemoGoods;

namespace {

constexpr int Goods = 1000000;
constexpr int Runs = 5;
enum Column { AllColumns = 0, CodeColumn = 1, NameColumn = 2 };

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from Enter in the text until the list and the count are filled.
double Search(TFindBar* bar, const QString& text, int column, bool startsWith)
{
    bar->edFind->setText(text);
    bar->cbFindField->setCurrentIndex(column);
    bar->cbFindMatch->setCurrentIndex(startsWith ? 1 : 0);
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(bar->edFind, Qt::Key_Return);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("NS_BKSVR"))
        qputenv("NS_BKSVR", NS_BKSVR_PATH);
    QApplication app(argc, argv);

    std::printf("preparing a demo account set with %d goods ...\n", Goods);
    std::fflush(stdout);
    MainFixture f;
    MainFixture::Options options;
    options.goods = Goods;
    QString error;
    if (!f.Start(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfmMain& w = f.Window();
    f.ChooseCategory(0);
    f.PressShortcut(w.tvBaseInfo, Qt::Key_F);
    TFindBar* bar = w.fbFind;

    const struct {
        const char* what;
        QString text;
        int column;
        bool startsWith;
    } searches[] = {
        { "code prefix", QStringLiteral("sp09999"), CodeColumn, true },
        { "name fragment", QStringLiteral("梅花扳手"), NameColumn, false },
        { "fragment in all columns", QStringLiteral("梅花扳手"), AllColumns, false },
    };
    for (const auto& search : searches) {
        std::vector<double> times;
        for (int run = 0; run < Runs; ++run)
            times.push_back(Search(bar, search.text, search.column, search.startsWith));
        std::printf("%s \"%s\": %.0f ms, median of %d (%s)\n", search.what, qPrintable(search.text),
            Median(times), Runs, qPrintable(bar->lbFindCount->text()));
    }

    // Reveal the last record found in 梅花扳手 (level 4, some 25,000 records) from a tree that
    // shows only the root's level, as after choosing the category.
    std::vector<double> reveal;
    int shownRecords = 0;
    for (int run = 0; run < Runs; ++run) {
        f.ChooseCategory(0); // which also empties the list
        Search(bar, QStringLiteral("梅花扳手"), NameColumn, false);
        bar->lvFound->setFocus();
        bar->lvFound->setCurrentIndex(bar->Found()->index(bar->Found()->rowCount() - 1, 0));
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(bar->lvFound, Qt::Key_Return);
        reveal.push_back(timer.nsecsElapsed() / 1e6);
        shownRecords = w.gBaseInfo->RowCount() - 1;
        if (w.ShownId() != RingWrenchesId) {
            std::fprintf(stderr, "the reveal showed %s\n", qPrintable(w.ShownId()));
            return 1;
        }
    }
    std::printf("reveal a record of 梅花扳手 (%d records) from the root: %.0f ms, median of %d\n",
        shownRecords, Median(reveal), Runs);

    // What showing the class itself costs: its query alone.
    std::vector<double> query;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        f.Dm().QueryBaseInfoFmt(SysConfig()->GetSelectNodesByParentIDSQL(), { Table, RingWrenchesId });
        query.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf(
        "of which the query of 梅花扳手's records alone: %.0f ms, median of %d\n", Median(query), Runs);
    return 0;
}

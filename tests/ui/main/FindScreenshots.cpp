// Pictures of the find bar and of a drop for a reviewer; not a test. Run under xvfb-run with
// NS_BKSVR set:  find_screenshots <folder>   saves find-results.png, find-revealed.png and
// drop-menu.png there.
#include "controls/TSupGrids.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TFindBar.h"
#include "ui/main/TFoundRecordsModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace DemoGoods;

namespace {

bool SaveScreen(const QString& file)
{
    // Window 0 grabs the whole screen, so popup menus and boxes outside the main window are
    // included; returns false if saving fails, for example when the folder is missing.
    return QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Checked after QApplication, whose constructor removes the Qt options it recognizes from argc
    // and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: find_screenshots <folder>\n");
        return 2;
    }
    // The trailing slash lets file names be appended directly.
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    MainFixture f;
    QString error;
    if (!f.Start({}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfmMain& w = f.Window();
    // Filling the screen keeps the whole-screen grab showing the window.
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    f.ChooseCategory(0);
    QTest::qWait(200);

    f.PressShortcut(w.tvBaseInfo, Qt::Key_F);
    TFindBar* bar = w.fbFind;
    bar->edFind->setText(QStringLiteral("扳手"));
    bar->cbFindField->setCurrentIndex(2);
    QTest::keyClick(bar->edFind, Qt::Key_Return);
    QTest::qWait(300);
    // The results are combined with &&, so one failed picture fails the exit code while the other
    // pictures are still taken.
    bool saved = SaveScreen(folder + QStringLiteral("find-results.png"));

    // Return on the last found row produces the state shown in the next picture.
    bar->lvFound->setCurrentIndex(bar->Found()->index(bar->Found()->rowCount() - 1, 0));
    QTest::keyClick(bar->lvFound, Qt::Key_Return);
    QTest::qWait(300);
    saved = SaveScreen(folder + QStringLiteral("find-revealed.png")) && saved;

    // The drop of the revealed row onto 螺丝刀: the menu is pictured, then cancelled.
    TTreeNode* target = f.Node(Screwdrivers);
    if (!target || !w.BeginDrag(w.gBaseInfo))
        return 1;
    // The timer must be armed before DropOn: main returns right after DropOn, so the picture can
    // only be taken while DropOn is still running with its menu open.
    QTimer::singleShot(500, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        saved = menu && SaveScreen(folder + QStringLiteral("drop-menu.png")) && saved;
        if (menu)
            menu->close();
    });
    w.tvBaseInfo->scrollTo(w.tvBaseInfoItems->IndexOf(target));
    const QRect at = w.tvBaseInfo->visualRect(w.tvBaseInfoItems->IndexOf(target));
    w.DropOn(target, w.tvBaseInfo->viewport()->mapToGlobal(at.center()));
    // && binds tighter than ?:, so the exit code is 0 only when every picture was saved and the
    // fixture recorded no shown message.
    return saved && f.Messages().shown.isEmpty() ? 0 : 1;
}

// Pictures of the main window for a reviewer; not a test. Run under xvfb-run with NS_BKSVR set:
//   main_screenshots <folder>   saves main-category.png, main-confirm.png, main-moving.png and
//   main-moved.png there. One class of the demo gets a long name, to show the tree's scroll bar.
#include "common/QMessageBoxPresenter.h"
#include "controls/TSupGrids.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace DemoGoods;

namespace {

bool SaveScreen(const QString& file)
{
    return QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBoxPresenter boxes; // the real boxes, for their pictures
    SetDefaultMessagePresenter(&boxes);
    if (argc != 2) {
        std::fprintf(stderr, "usage: main_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    MainFixture f;
    QString error;
    MainFixture::Options options;
    options.prepareData = [](const QString& dataDir, QString* error) {
        AccountSetFile db(dataDir + QStringLiteral("/ZT001.db"));
        db.Exec(QStringLiteral("UPDATE Goods SET FullName = '梅花扳手（公制与英制，含双头、单头及加长型）' "
                               "WHERE TypeId = '%1'")
                    .arg(RingWrenchesId));
        *error = db.Error();
        return error->isEmpty();
    };
    if (!f.Start(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfmMain& w = f.Window();
    // Without a window manager nobody maximizes the window: give it the screen.
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    f.ChooseCategory(0);
    f.ShowPath(OpenEnd);
    f.ClickRow(2, true);
    f.ClickRow(3, true);
    f.ClickRow(5, true);
    f.ClickRow(1);
    f.ShowPath(HandTools);
    f.ClickRow(2, true);
    f.ClickRow(1);
    QTest::qWait(300);
    bool saved = SaveScreen(folder + QStringLiteral("main-category.png"));

    // The confirmation, in a real message box, answered Yes once it has been pictured.
    f.ShowPath(OpenEnd);
    f.ClickRow(2, true);
    f.ClickRow(4, true);
    f.ClickRow(1);
    f.PressShortcut(w.gBaseInfo, Qt::Key_C);
    f.ShowPath(Screwdrivers);
    SetMessagePresenter(nullptr);
    QTimer::singleShot(500, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        saved = box && SaveScreen(folder + QStringLiteral("main-confirm.png")) && saved;
        if (box)
            box->button(QMessageBox::Yes)->click();
    });
    // While the batch runs, the buttons show that they refuse.
    QTimer moving;
    moving.setInterval(0);
    QObject::connect(&moving, &QTimer::timeout, [&] {
        if (w.StatusText(2) != QStringLiteral("已搬移 1 条记录"))
            return;
        moving.stop();
        saved = SaveScreen(folder + QStringLiteral("main-moving.png")) && saved;
    });
    moving.start();
    f.PressShortcut(w.tvBaseInfo, Qt::Key_S);
    SetMessagePresenter(&f.Messages());
    QTest::qWait(300);
    saved = SaveScreen(folder + QStringLiteral("main-moved.png")) && saved;
    std::printf("status bar: \"%s\" \"%s\" \"%s\"\n", qPrintable(w.StatusText(0)),
        qPrintable(w.StatusText(1)), qPrintable(w.StatusText(2)));
    return saved && f.Messages().shown.isEmpty() ? 0 : 1;
}

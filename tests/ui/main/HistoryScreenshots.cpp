// Pictures of the 搬移记录 window for a reviewer; not a test. Run under xvfb-run with NS_BKSVR set:
//   history_screenshots <folder>   saves history-list.png, history-blocked.png, history-confirm.png
//   and history-undone.png there.
#include "common/QMessageBoxPresenter.h"
#include "controls/TSupGrids.h"
#include "tests/ui/main/DemoGoods.h"
#include "tests/ui/main/MainFixture.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TfmMoveHistory.h"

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

// Pictures the real message box that the action shows and answers it (Yes or OK).
bool PictureBox(const QString& file, const std::function<void()>& action)
{
    bool saved = false;
    SetMessagePresenter(nullptr);
    QTimer::singleShot(500, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        saved = box && SaveScreen(file);
        if (box)
            (box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok))
                ->click();
    });
    action();
    return saved;
}

void Paste(MainFixture& f, int first, int last, const QString& destination)
{
    f.ShowPath(OpenEnd);
    f.ClickRow(first);
    f.ShiftClickRow(last);
    f.PressShortcut(f.Window().gBaseInfo, Qt::Key_C);
    f.ShowPath(destination);
    f.PressShortcut(f.Window().tvBaseInfo, Qt::Key_S);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBoxPresenter boxes; // the real boxes, for their pictures
    SetDefaultMessagePresenter(&boxes);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    MainFixture f;
    QString error;
    if (!f.Start({}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TfmMain& w = f.Window();
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    f.ChooseCategory(0);
    Paste(f, 2, 9, Drills);
    Paste(f, 2, 4, Screwdrivers);
    // Another workstation moves one record of the newest batch on: that batch cannot be undone.
    const QString movedOn
        = f.Db().Column(QStringLiteral("SELECT RecordId FROM MoveJournal ORDER BY Seq DESC")).value(0);
    f.Dm().MoveBaseInfoNode(Table, movedOn, ScrewdriversId, PliersId, 4);

    w.UpdateActions();
    w.acMoveHistory->trigger();
    auto* history = w.findChild<TfmMoveHistory*>();
    if (!history)
        return 1;
    history->move(60, 60);
    QTest::qWait(400);
    bool saved = SaveScreen(folder + QStringLiteral("history-list.png"));

    saved = PictureBox(folder + QStringLiteral("history-blocked.png"), [&] { history->UndoSelected(); })
        && saved;
    history->SelectBatch(1);
    QTest::qWait(200);
    bool confirmed = false;
    QTimer::singleShot(1500, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        confirmed = box && SaveScreen(folder + QStringLiteral("history-undone.png"));
        if (box)
            box->button(QMessageBox::Ok)->click();
    });
    saved = PictureBox(folder + QStringLiteral("history-confirm.png"), [&] { history->UndoSelected(); })
        && saved;
    QTest::qWait(300);
    return saved && confirmed ? 0 : 1;
}

// A picture of a second start while the log-on dialog is open, for a reviewer; not a test. Run
// under xvfb-run (a real X server stacks the windows): activation_screenshot <file.png>
#include "app/RunNodeShift.h"
#include "ui/login/TfmLogin.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir settings; // the dialog reads the stored choices: never the user's own
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: activation_screenshot <file.png>\n");
        return 2;
    }
    QLabel window(QStringLiteral("主窗口（被登录对话框挡住，不接受输入）"));
    window.setAlignment(Qt::AlignCenter);
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.show();
    TfmLogin dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    window.raise(); // the operator clicked elsewhere; then the tool is started a second time
    QTest::qWait(200);
    ActivateMainWindow(&window);
    QTest::qWait(300);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

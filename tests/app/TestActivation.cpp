#include "app/RunNodeShift.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

// What a second start does to the running copy's windows.
class TestActivation : public QObject {
    Q_OBJECT

private slots:
    void modalDialogComesFirst_data();
    void modalDialogComesFirst();
};

void TestActivation::modalDialogComesFirst_data()
{
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("no dialog") << false << false;
    QTest::newRow("minimized, no dialog") << false << true;
    QTest::newRow("log-on dialog open") << true << false;
    QTest::newRow("minimized, log-on dialog open") << true << true;
}

// A second start while the log-on dialog is open must not bury the dialog under the window it
// blocks: the operator would click on a window that takes no input.
void TestActivation::modalDialogComesFirst()
{
    QFETCH(bool, dialogOpen);
    QFETCH(bool, minimized);
    QWidget window;
    window.setWindowTitle(QStringLiteral("主窗口"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("登录数据库服务器"));
    if (dialogOpen) {
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    QWidget other; // the window the operator was using meanwhile
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other) || dialogOpen);
    if (minimized)
        window.showMinimized();

    ActivateMainWindow(&window);
    QWidget* expected = dialogOpen ? static_cast<QWidget*>(&dialog) : &window;
    QTRY_COMPARE(QApplication::activeWindow(), expected);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestActivation)
#include "TestActivation.moc"

/*
 * Exercises the status popup that TfmStatus::ShowStatus creates and HideStatus removes, together
 * with the application override cursor it manages. Each slot shows the popup and then checks one
 * thing: the cursor, the widget's size, colours and font, or that only one popup exists. cleanup
 * hides the popup after every slot, so each slot starts with no popup and no override cursor. The
 * busy-cursor slot is declared first, so it runs first. It changes a data folder beside the
 * executable and expects a cursor, once loaded, to serve for the rest of the process.
 */
#include "base/Helpers.h"
#include "common/ScreenCursor.h"
#include "common/TfmStatus.h"
#include "tests/common/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

// Shared popup text; the slots compare both the label and StatusText() against it.
const QString Text = QStringLiteral("正在备份数据 ...");

// Treats "no override" as the plain arrow, so comparisons never dereference a null cursor.
Qt::CursorShape ScreenCursor()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// The pixmap's cache key changes whenever a different frame pixmap is installed, which is how the
// animation is seen to advance; zero means no override cursor.
qint64 ScreenCursorPicture()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->pixmap().cacheKey() : 0;
}

} // namespace

class TestStatus : public QObject {
    Q_OBJECT

private slots:
    void busyCursorFallsBackUntilTheFileIsGood();
    void popupLooksAsItShould();
    void secondShowKeepsTheFirstText();
    void hideTwice();
    void hideEndsAWaitCursorTurnedOnBefore();
    void cleanup();

private:
    // GetExeFolder ends with a separator (the default-file test in TestSysConfig relies on the
    // same), so "data" is appended directly.
    const QString FData = GetExeFolder() + QStringLiteral("data");
};

void TestStatus::cleanup()
{
    // Runs after every slot, failed ones included, so a popup or cursor left behind cannot leak
    // into the next slot.
    TfmStatus::HideStatus();
}

// First of all: once the busy cursor has loaded it stays for the rest of the run.
void TestStatus::busyCursorFallsBackUntilTheFileIsGood()
{
    const QString file = FData + QStringLiteral("/ktBusy.ani");
    // Clears both a folder and a plain file of that name, so the scenarios below start from
    // nothing.
    QDir(FData).removeRecursively();
    QFile::remove(FData);

    // The folder cannot be made: hourglass, popup all the same.
    QVERIFY(WriteAll(FData, "in the way"));
    // A plain file occupies the folder's path, so the cursor file cannot be placed there; the
    // popup must still appear, with the standard wait cursor.
    TfmStatus::ShowStatus(Text);
    QVERIFY(TfmStatus::Current() && TfmStatus::Current()->isVisible());
    QCOMPARE(ScreenCursor(), Qt::WaitCursor);
    TfmStatus::HideStatus();
    QVERIFY(!QGuiApplication::overrideCursor());

    // A file that is no cursor: hourglass, and the file is left alone.
    QVERIFY(QFile::remove(FData) && QDir().mkdir(FData));
    QVERIFY(WriteAll(file, "not a cursor"));
    TfmStatus::ShowStatus(Text);
    QVERIFY(TfmStatus::Current());
    QCOMPARE(ScreenCursor(), Qt::WaitCursor);
    TfmStatus::HideStatus();
    // The unusable file is not overwritten with the resource's bytes.
    QCOMPARE(ReadAll(file), QByteArray("not a cursor"));

    // No file: written from the resource, and the animation runs in place.
    QVERIFY(QFile::remove(file));
    TfmStatus::ShowStatus(Text);
    // Only an absent file is created from the NS_BUSYCURSOR_FILE resource, byte for byte.
    QCOMPARE(ReadAll(file), ReadAll(QStringLiteral(NS_BUSYCURSOR_FILE)));
    QCOMPARE(ScreenCursor(), Qt::BitmapCursor);
    QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(16, 16));
    const qint64 first = ScreenCursorPicture();
    // The first wait shows that the frames change within a second. Equal cache keys mean the same
    // pixmap comes back, so frames are reused rather than rebuilt.
    QTRY_VERIFY_WITH_TIMEOUT(ScreenCursorPicture() != first, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(ScreenCursorPicture() == first, 2000); // all the way round
    TfmStatus::HideStatus();
    QVERIFY(!QGuiApplication::overrideCursor());
    // Waits 300 ms so that a timer tick still pending after the hide would have had time to
    // reinstall a frame.
    QTest::qWait(300);
    QVERIFY2(!QGuiApplication::overrideCursor(), "the animation stopped with the popup");

    // Later in the run the loaded cursor serves, whatever became of the file; it is never rewritten.
    QVERIFY(WriteAll(file, "spoilt meanwhile"));
    TfmStatus::ShowStatus(Text);
    QCOMPARE(ScreenCursor(), Qt::BitmapCursor);
    QCOMPARE(ReadAll(file), QByteArray("spoilt meanwhile"));

    // Someone else's cursor wins over the animation, which never stacks its frames.
    WaitCursorOn();
    QTest::qWait(300);
    QCOMPARE(ScreenCursor(), Qt::WaitCursor);
    // One pop leaves no override at all, so the animation had been swapping its own entry rather
    // than pushing a cursor per frame.
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestStatus::popupLooksAsItShould()
{
    TfmStatus::ShowStatus(Text);
    TfmStatus* popup = TfmStatus::Current();
    QVERIFY(popup && popup->isVisible());
    // The pixel checks below use 420 and 32 as the last column and row of this 421 by 33 window.
    QCOMPARE(popup->size(), QSize(421, 33));
    QVERIFY(popup->windowFlags() & Qt::FramelessWindowHint);
    // Opacity 200 of 255 is compared fuzzily because the window keeps it as a double.
    QVERIFY(qFuzzyCompare(popup->windowOpacity(), 200 / 255.0));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Odd width and height make an exact half impossible, hence a tolerance of one pixel from the
    // primary screen's centre.
    QVERIFY((popup->geometry().center() - screen.center()).manhattanLength() <= 1);

    const QLabel* label = popup->findChild<QLabel*>(QStringLiteral("lbStatus"));
    QVERIFY(label);
    QCOMPARE(label->text(), Text);
    QCOMPARE(popup->StatusText(), Text);
    // A 400-pixel label starting at x 8 has its midpoint at 208, the target of the lime check at
    // the end.
    QCOMPARE(label->geometry(), QRect(8, 10, 400, 12));
    const QFontInfo font(label->font());
    QCOMPARE(font.pixelSize(), 12);
    // Accepts SimSun under either family name, or any family the font database lists for
    // Simplified Chinese, because the matched font depends on what is installed.
    QVERIFY2(font.family() == QStringLiteral("宋体") || font.family() == QStringLiteral("SimSun")
            || QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(font.family()),
        qPrintable(font.family()));

    const QImage picture = popup->grab().toImage();
    const QRgb outline = qRgb(0, 128, 0);
    // The frame is one pixel of (0, 128, 0): the four corners and the middle of the top edge are
    // checked, and points just inside must stay black.
    for (const QPoint corner :
        { QPoint(0, 0), QPoint(420, 0), QPoint(0, 32), QPoint(420, 32), QPoint(210, 0) })
        QCOMPARE(picture.pixel(corner), outline);
    QCOMPARE(picture.pixel(1, 1), qRgb(0, 0, 0));
    QCOMPARE(picture.pixel(210, 30), qRgb(0, 0, 0));
    // Lime text, centred under the label.
    int left = picture.width(), right = -1, lime = 0;
    // Scans only the interior, inside the one-pixel frame, counting strongly green pixels and
    // keeping the leftmost and rightmost.
    for (int y = 1; y < 32; ++y)
        for (int x = 1; x < 420; ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.green() > 200 && c.red() < 60 && c.blue() < 60) {
                ++lime;
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    // More than 60 lime pixels shows that text was drawn, not just a stray dot.
    QVERIFY2(lime > 60, qPrintable(QString::number(lime)));
    // For example, text spanning 150..266 has midpoint (150 + 266) / 2 = 208, which is exactly on
    // target; up to 3 pixels either way passes.
    QVERIFY2(
        qAbs((left + right) / 2 - (8 + 200)) <= 3, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
}

void TestStatus::secondShowKeepsTheFirstText()
{
    TfmStatus::ShowStatus(Text);
    TfmStatus* first = TfmStatus::Current();
    // A second show while one popup is visible must neither change its text nor replace it.
    TfmStatus::ShowStatus(QStringLiteral("别的"));
    QCOMPARE(TfmStatus::Current(), first);
    QCOMPARE(first->StatusText(), Text);
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Counts top-level TfmStatus widgets, so a second popup created and kept hidden would also be
    // caught.
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                 [](const QWidget* w) { return qobject_cast<const TfmStatus*>(w) != nullptr; }),
        1);
}

void TestStatus::hideTwice()
{
    TfmStatus::ShowStatus(Text);
    // QPointer turns null when its widget is destroyed, so the check below shows HideStatus
    // deletes the popup rather than only hiding it.
    QPointer<TfmStatus> popup = TfmStatus::Current();
    TfmStatus::HideStatus();
    QVERIFY(!popup);
    QVERIFY(!TfmStatus::Current());
    QVERIFY(!QGuiApplication::overrideCursor());
    // A second hide with nothing shown must leave everything as it is.
    TfmStatus::HideStatus();
    QVERIFY(!TfmStatus::Current());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestStatus::hideEndsAWaitCursorTurnedOnBefore()
{
    WaitCursorOn();
    TfmStatus::ShowStatus(Text);
    TfmStatus::HideStatus();
    // The wait cursor pushed before ShowStatus is gone too; HideStatus leaves no override cursor
    // at all.
    QVERIFY(!QGuiApplication::overrideCursor());
    WaitCursorOff(); // the caller's own pairing does no harm afterwards
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestStatus)
#include "TestStatus.moc"

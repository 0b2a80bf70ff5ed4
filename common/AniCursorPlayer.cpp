/*
 * Plays an animated cursor as the application's override cursor. The constructor turns each frame
 * into a QCursor once. A single-shot timer then walks the cursor's step list, and each step
 * schedules the next. Start shows step 0. Stop only halts the timer and leaves the current cursor
 * on screen.
 */
#include "common/AniCursorPlayer.h"

#include "common/ScreenCursor.h"

#include <QGuiApplication>
#include <QPixmap>

AniCursorPlayer::AniCursorPlayer(const AniCursor& cursor, QObject* parent)
    : QObject(parent)
    , FSteps(cursor.Steps())
{
    for (const AniCursor::Frame& frame : cursor.Frames())
        FCursors.append(QCursor(QPixmap::fromImage(frame.image), frame.hotSpot.x(), frame.hotSpot.y()));
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &AniCursorPlayer::Advance);
}

void AniCursorPlayer::Start()
{
    ShowStep(0);
}

void AniCursorPlayer::Stop()
{
    FTimer.stop();
}

QCursor AniCursorPlayer::CurrentCursor() const
{
    return FCursors.at(FSteps.at(FStep).frame);
}

void AniCursorPlayer::ShowStep(int step)
{
    FStep = step;
    SetScreenCursor(CurrentCursor());
    // The delay is in sixtieths of a second, so a step of 6 jiffies waits 6*1000/60 = 100 ms
    // before Advance runs.
    FTimer.start(FSteps.at(FStep).jiffies * 1000 / 60);
}

void AniCursorPlayer::Advance()
{
    // Whoever replaced or removed our cursor meanwhile has the last word.
    const QCursor* shown = QGuiApplication::overrideCursor();
    if (!shown || !(*shown == CurrentCursor()))
        return;
    // The step index wraps modulo the step count, so the last step is followed by step 0 and the
    // animation loops until Stop.
    ShowStep((FStep + 1) % FSteps.size());
}

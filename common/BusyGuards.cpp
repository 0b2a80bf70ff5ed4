/*
 * Builds the guards that a busy operation holds; each one undoes, when it is destroyed, what its
 * factory switched on.
 */
#include "common/BusyGuards.h"

#include "common/ScreenCursor.h"

#include <QProgressBar>
#include <QWidget>

namespace {

int waitDepth = 0;

} // namespace

BusyGuard WaitCursorGuard()
{
    // The depth counts live wait guards. Only the first guard turns the cursor on, and only the
    // last one to end turns it off.
    if (waitDepth++ == 0)
        WaitCursorOn();
    return BusyGuard([] {
        if (--waitDepth == 0)
            WaitCursorOff();
    });
}

BusyGuard RedrawSuspended(QWidget* widget)
{
    widget->setUpdatesEnabled(false);
    return BusyGuard([widget] { widget->setUpdatesEnabled(true); });
}

BusyGuard ProgressShown(QProgressBar* bar, int steps)
{
    bar->setRange(0, std::max(steps, 1)); // an empty range would make it a busy indicator
    bar->setValue(1);
    bar->show();
    return BusyGuard([bar] { bar->hide(); });
}

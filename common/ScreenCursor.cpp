/*
 * Sets the screen cursor by replacing any current override instead of pushing another one, and
 * clears it by popping the whole override stack.
 */
#include "common/ScreenCursor.h"

#include <QApplication>
#include <QCursor>

void SetScreenCursor(const QCursor& cursor)
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
}

void WaitCursorOn()
{
    SetScreenCursor(QCursor(Qt::WaitCursor));
}

void WaitCursorOff()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

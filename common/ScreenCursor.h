#pragma once

class QCursor;

// The application's screen-wide cursor (Qt's override cursor, changed in place, never stacked).
void WaitCursorOn();
// Back to the default cursor; one call ends any number of WaitCursorOn/SetScreenCursor.
void WaitCursorOff();
void SetScreenCursor(const QCursor& cursor);

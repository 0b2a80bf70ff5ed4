#pragma once

#include <QScopeGuard>
#include <functional>

class QProgressBar;
class QWidget;

// What a busy operation turns on, turned off again on every way out of the scope that holds it.
using BusyGuard = QScopeGuard<std::function<void()>>;

// The wait cursor until the outermost of nested guards ends: an inner reload does not end the busy
// state of the operation around it.
[[nodiscard]] BusyGuard WaitCursorGuard();
// No drawing of the widget until the guard ends.
[[nodiscard]] BusyGuard RedrawSuspended(QWidget* widget);
// The bar shown at 1 of steps until the guard ends.
[[nodiscard]] BusyGuard ProgressShown(QProgressBar* bar, int steps);

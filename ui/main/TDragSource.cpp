/*
 * Watches mouse events on the view's viewport and decides whether a left press begins a drag.
 * Press arms the filter and remembers where it happened; in Rows::Selected mode, a press on a
 * selected row is swallowed and a copy is kept. Move emits OnDragRequested once the pointer has
 * gone far enough. Release resends a held press to the viewport with FReplaying set, so that Press
 * lets it through to the view.
 */
#include "ui/main/TDragSource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>

const QString TDragSource::MimeType = QStringLiteral("application/x-nodeshift-cut");

TDragSource::TDragSource(QAbstractItemView* view, Rows rows)
    : QObject(view)
    , FView(view)
    , FRows(rows)
{
    // Item views get their mouse events on the viewport, not on the view itself, so the filter has
    // to sit there.
    view->viewport()->installEventFilter(this);
}

TDragSource::~TDragSource() = default;

bool TDragSource::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return Press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return Move(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return Release(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

bool TDragSource::Press(QMouseEvent* event)
{
    // The held press resent from Release arrives here again; returning false hands it to the view.
    if (FReplaying)
        return false;
    // Each press starts fresh, so armed state or a held press from an earlier gesture never
    // carries over.
    FArmed = false;
    FHeldPress.reset();
    const QModelIndex index = FView->indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || !index.isValid())
        return false;
    FPressedAt = event->position().toPoint();
    // In Any mode the press still reaches the view, which selects the node; only the start point
    // is kept.
    if (FRows == Rows::Any) {
        FArmed = true;
        return false;
    }
    if (!FView->selectionModel()->isSelected(index))
        return false;
    FArmed = true;
    // A copy is kept because the event object is gone once its dispatch ends.
    FHeldPress.reset(event->clone());
    return true;
}

bool TDragSource::Move(QMouseEvent* event)
{
    if (!FArmed || !(event->buttons() & Qt::LeftButton))
        return false;
    // Below the drag distance, moves are swallowed only while a press is held, so the view cannot
    // begin a range selection. For example, a press at (10,10) and a move to (14,13) is distance
    // 7.
    if ((event->position().toPoint() - FPressedAt).manhattanLength() < QApplication::startDragDistance())
        return FHeldPress != nullptr;
    FArmed = false;
    FHeldPress.reset();
    emit OnDragRequested();
    return true;
}

bool TDragSource::Release(QMouseEvent*)
{
    FArmed = false;
    if (!FHeldPress)
        return false;
    // Not a drag after all: the view gets its click.
    const std::unique_ptr<QMouseEvent> press = std::move(FHeldPress);
    FReplaying = true;
    // sendEvent is synchronous, so FReplaying covers exactly the nested press; the release then
    // returns false and reaches the view after it.
    QApplication::sendEvent(FView->viewport(), press.get());
    FReplaying = false;
    return false;
}

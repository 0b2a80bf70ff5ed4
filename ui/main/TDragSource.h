#pragma once

#include <QObject>
#include <QPoint>
#include <memory>

class QAbstractItemView;
class QMouseEvent;

// Notices when the operator starts dragging rows of a view, and leaves every other press, move
// and release to the view. From the tree any node can be dragged (the press selects it first);
// from a list only rows already selected, so that pressing on another row and moving still
// selects a range. A press on a selected row is held back until the mouse either moves (a drag)
// or is released (then the view gets the press and the release, as if nothing had happened).
class TDragSource : public QObject {
    Q_OBJECT

public:
    enum class Rows { Any, Selected };

    static const QString MimeType;

    TDragSource(QAbstractItemView* view, Rows rows);
    ~TDragSource() override;

signals:
    void OnDragRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Press(QMouseEvent* event);
    bool Move(QMouseEvent* event);
    bool Release(QMouseEvent* event);

    QAbstractItemView* FView;
    Rows FRows;
    bool FArmed = false;
    bool FReplaying = false;
    QPoint FPressedAt;
    std::unique_ptr<QMouseEvent> FHeldPress;
};

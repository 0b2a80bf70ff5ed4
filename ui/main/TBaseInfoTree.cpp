#include "ui/main/TBaseInfoTree.h"

#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TDragSource.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

namespace {
// How long a drag rests on a closed class before it opens.
constexpr int HoverExpandMs = 700;
}

TBaseInfoTree::TBaseInfoTree(QWidget* parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    // A long class name widens the column and brings the horizontal scroll bar, instead of "…".
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Measured over the rows in view: a class of 50,000 records had its first 1,000 laid out as
    // text again at every change of the selection.
    header()->setResizeContentsPrecision(0);
    setIndentation(19);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setMouseTracking(true); // hot tracking
    setAnimated(false);
    QPalette pal = palette();
    for (QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    setPalette(pal);
    // A record has nothing to open; expanding a class recursively would make all its records' nodes.
    const auto expansionChanged = [this](const QModelIndex& index) {
        if (!(FModel->flags(index) & Qt::ItemNeverHasChildren))
            emit OnExpansionChanged(FModel->NodeOf(index));
    };
    connect(this, &QTreeView::expanded, this, expansionChanged);
    connect(this, &QTreeView::collapsed, this, expansionChanged);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setAutoScroll(true); // near the edges while dragging
    FHoverTimer.setSingleShot(true);
    FHoverTimer.setInterval(HoverExpandMs);
    connect(&FHoverTimer, &QTimer::timeout, this, [this] {
        if (FHovered.isValid())
            emit OnDragHover(FModel->NodeOf(FHovered));
    });
}

void TBaseInfoTree::SetTreeModel(TBaseInfoTreeModel* model)
{
    FModel = model;
    setModel(model);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TBaseInfoTree::CurrentChanged);
    connect(
        model, &TBaseInfoTreeModel::ChildrenAboutToBeDeleted, this, &TBaseInfoTree::ChildrenAboutToBeDeleted);
}

TTreeNode* TBaseInfoTree::Selected() const
{
    return FModel->NodeOf(currentIndex());
}

void TBaseInfoTree::SetSelected(TTreeNode* node)
{
    setCurrentIndex(FModel->IndexOf(node));
}

TTreeNode* TBaseInfoTree::NodeAt(const QPoint& viewportPos) const
{
    return FModel->NodeOf(indexAt(viewportPos));
}

bool TBaseInfoTree::IsExpanded(const TTreeNode* node) const
{
    return isExpanded(FModel->IndexOf(node));
}

// A record has nothing to open, and QTreeView::expandRecursively lays every visible row out again
// even for a leaf: 500,000 of them for an open class.
void TBaseInfoTree::Expand(const TTreeNode* node, bool recursive)
{
    if (!node || node->IsRecord())
        return;
    const QModelIndex index = FModel->IndexOf(node);
    recursive ? expandRecursively(index) : expand(index);
}

void TBaseInfoTree::CurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The model moves the selection itself while it drops nodes; nothing to open or close then.
    if (!FSingleExpand || FModel->Restructuring())
        return;
    // A mouse press goes on working with the rows where they were: open and close afterwards.
    if (FPressing) {
        if (!FPressedFrom)
            FPressedFrom = QPersistentModelIndex(previous);
        return;
    }
    ExpandSingle(current, previous);
}

void TBaseInfoTree::ExpandSingle(const QModelIndex& current, const QModelIndex& previous)
{
    const TTreeNode* now = FModel->NodeOf(current);
    for (const TTreeNode* node = FModel->NodeOf(previous); node; node = node->Parent()) {
        if (now && node->IsAncestorOf(now))
            break;
        collapse(FModel->IndexOf(node));
    }
    if (!now)
        return;
    for (const TTreeNode* up = now->Parent(); up; up = up->Parent())
        expand(FModel->IndexOf(up));
    expand(current);
}

// Windows trees hand the selection up to the parent when its sub-nodes go; so do we, at once.
void TBaseInfoTree::ChildrenAboutToBeDeleted(TTreeNode* node)
{
    const TTreeNode* selected = Selected();
    if (selected && selected != node && node->IsAncestorOf(selected))
        selectionModel()->setCurrentIndex(FModel->IndexOf(node), QItemSelectionModel::ClearAndSelect);
}

void TBaseInfoTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(TDragSource::MimeType)) {
        event->acceptProposedAction();
        setState(DraggingState);
    } else
        event->ignore();
}

void TBaseInfoTree::dragMoveEvent(QDragMoveEvent* event)
{
    // The view scrolls near its edges; whether a node takes the drop is decided here.
    QTreeView::dragMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index != FHovered) {
        FHovered = index;
        FHoverTimer.start();
        viewport()->update();
    }
    if (index.isValid() && event->mimeData()->hasFormat(TDragSource::MimeType)) {
        event->setDropAction(Qt::MoveAction);
        event->accept(visualRect(index));
    } else {
        event->ignore();
    }
}

void TBaseInfoTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    FHoverTimer.stop();
    FHovered = QPersistentModelIndex();
    viewport()->update();
    QTreeView::dragLeaveEvent(event);
}

void TBaseInfoTree::dropEvent(QDropEvent* event)
{
    FHoverTimer.stop();
    FHovered = QPersistentModelIndex();
    viewport()->update();
    stopAutoScroll();
    setState(NoState);
    TTreeNode* node = NodeAt(event->position().toPoint());
    if (!node || !event->mimeData()->hasFormat(TDragSource::MimeType)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit OnDragDrop(node, viewport()->mapToGlobal(event->position().toPoint()));
}

// The node a drop would land on gets a frame.
void TBaseInfoTree::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (!FHovered.isValid())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(visualRect(FHovered).adjusted(0, 0, -1, -1));
}

void TBaseInfoTree::drawBranches(QPainter*, const QRect&, const QModelIndex&) const { }

void TBaseInfoTree::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty()) {
        QChar key = event->text().front();
        emit OnKeyPress(key);
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void TBaseInfoTree::keyReleaseEvent(QKeyEvent* event)
{
    QTreeView::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit OnKeyUp(event->key());
}

void TBaseInfoTree::mousePressEvent(QMouseEvent* event)
{
    emit OnMouseDown(event->button(), event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    FPressing = true;
    FPressedFrom.reset();
    QTreeView::mousePressEvent(event);
    FPressing = false;
    if (FPressedFrom) {
        const QModelIndex previous = *FPressedFrom;
        FPressedFrom.reset();
        ExpandSingle(currentIndex(), previous);
    }
}

void TBaseInfoTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit OnClick();
}

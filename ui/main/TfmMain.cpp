#include "ui/main/TfmMain.h"

#include "base/EventGuard.h"
#include "base/Helpers.h"
#include "common/BusyGuards.h"
#include "config/CommaList.h"
#include "config/TSysConfig.h"
#include "controls/TSupGrids.h"
#include "data/TRecordStore.h"
#include "data/TdmMain.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TDragSource.h"
#include "ui/main/TFindBar.h"
#include "ui/main/TRecordGridSource.h"
#include "ui/main/TTreeNodeBatch.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableView>

namespace {

const QColor ClassRowColor(0, 150, 0);
constexpr int CommonFieldCount = 5;

QStringList TrimmedList(const QString& commaList)
{
    QStringList items = SplitCommaList(commaList);
    for (QString& item : items)
        item = Trim(item);
    return items;
}

} // namespace

const QColor TfmMain::MarkedRowColor(0, 128, 128);

TfmMain::TfmMain(std::function<bool()> logOn, QWidget* parent)
    : QMainWindow(parent)
    , FLogOn(std::move(logOn))
{
    SetupUi(this);
    ConnectEvents();
    // A failed creation handler still leaves a window to show.
    Guarded([this] { FormCreate(); });
}

TfmMain::~TfmMain() = default;

QString TfmMain::StatusText(int panel) const
{
    return sbMainPanels[panel]->text();
}

void TfmMain::SetStatusText(int panel, const QString& text)
{
    sbMainPanels[panel]->setText(text);
}

void TfmMain::ConnectEvents()
{
    connect(acCut, &QAction::triggered, this,
        [this] { RunAction(acCut, &TfmMain::acCutUpdate, &TfmMain::acCutExecute); });
    connect(acInsertBrother, &QAction::triggered, this, [this] {
        RunAction(acInsertBrother, &TfmMain::acInsertBrotherUpdate, &TfmMain::acInsertBrotherExecute);
    });
    connect(acAddChild, &QAction::triggered, this,
        [this] { RunAction(acAddChild, &TfmMain::acAddChildUpdate, &TfmMain::acAddChildExecute); });
    connect(acMoveHistory, &QAction::triggered, this,
        [this] { RunAction(acMoveHistory, &TfmMain::acMoveHistoryUpdate, &TfmMain::acMoveHistoryExecute); });
    connect(acExit, &QAction::triggered, this, [this] { Guarded([this] { acExitExecute(); }); });
    connect(acFind, &QAction::triggered, this,
        [this] { RunAction(acFind, &TfmMain::acFindUpdate, &TfmMain::acFindExecute); });
    connect(fbFind, &TFindBar::OnReveal, this, [this] {
        Guarded([this] {
            if (const TFoundRecord* record = fbFind->CurrentRecord())
                Reveal(*record);
        });
    });
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(tvBaseInfo),
             static_cast<QAbstractItemView*>(gBaseInfo), static_cast<QAbstractItemView*>(fbFind->lvFound) }) {
        auto* source = new TDragSource(
            view, view == tvBaseInfo ? TDragSource::Rows::Any : TDragSource::Rows::Selected);
        connect(
            source, &TDragSource::OnDragRequested, this, [this, view] { Guarded([&] { DragFrom(view); }); });
    }
    connect(tvBaseInfo, &TBaseInfoTree::OnDragDrop, this, [this](TTreeNode* node, const QPoint& pos) {
        FDropNode = tvBaseInfoItems->IndexOf(node);
        FDropPos = pos;
    });
    connect(tvBaseInfo, &TBaseInfoTree::OnDragHover, this,
        [this](TTreeNode* node) { Guarded([&] { tvBaseInfoDragHover(node); }); });
    connect(fbFind, &TFindBar::OnClose, this, [this] {
        fbFind->hide();
        gBaseInfo->setFocus();
    });

    connect(tvBaseInfo, &TBaseInfoTree::OnClick, this, [this] { Guarded([this] { tvBaseInfoClick(); }); });
    connect(tvBaseInfo, &TBaseInfoTree::OnKeyUp, this, [this] { Guarded([this] { tvBaseInfoKeyUp(); }); });
    connect(tvBaseInfo, &TBaseInfoTree::OnKeyPress, this,
        [this](QChar& key) { Guarded([&] { tvBaseInfoKeyPress(key); }); });
    connect(tvBaseInfo, &TBaseInfoTree::OnMouseDown, this, [this](Qt::MouseButton button, const QPoint& pos) {
        Guarded([&] { tvBaseInfoMouseDown(button, pos); });
    });
    connect(tvBaseInfo, &TBaseInfoTree::OnExpansionChanged, this,
        [this](TTreeNode* node) { Guarded([&] { tvBaseInfoGetImageIndex(node); }); });
    connect(gBaseInfo, &TStringGrid::OnClick, this,
        [this](Qt::KeyboardModifiers shift) { Guarded([&] { gBaseInfoClick(shift); }); });
    connect(gBaseInfo, &TStringGrid::OnDblClick, this, [this] { Guarded([this] { gBaseInfoDblClick(); }); });
    for (QWidget* owner : { static_cast<QWidget*>(tvBaseInfo), static_cast<QWidget*>(gBaseInfo) }) {
        connect(owner, &QWidget::customContextMenuRequested, this,
            [this, owner](const QPoint& pos) { Guarded([&] { pmEdit->popup(owner->mapToGlobal(pos)); }); });
    }
    for (QMenu* menu : { miOperation, pmEdit })
        connect(menu, &QMenu::aboutToShow, this, [this] { Guarded([this] { UpdateActions(); }); });
    // The enabling handlers run whenever the event loop is about to wait: the idle time.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { Guarded([this] { UpdateActions(); }); });
}

// Each action is asked again right before it runs; a disabled one does not run.
void TfmMain::RunAction(QAction* action, void (TfmMain::*update)(), void (TfmMain::*execute)())
{
    Guarded([&] {
        (this->*update)();
        if (action->isEnabled())
            (this->*execute)();
    });
}

void TfmMain::UpdateActions()
{
    acCutUpdate();
    acInsertBrotherUpdate();
    acAddChildUpdate();
    acMoveHistoryUpdate();
    acFindUpdate();
}

bool TfmMain::event(QEvent* event)
{
    // The log-on runs once the window is up and the activation has been handled. Showing counts
    // as activating: without a window manager (Xvfb) a window is never activated by itself.
    const bool activating = event->type() == QEvent::WindowActivate || event->type() == QEvent::Show;
    if (activating && !FActivated)
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { FormActivate(); }); }, Qt::QueuedConnection);
    return QMainWindow::event(event);
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // A batch of moves is never left half-way by closing the window.
    if (FMoving)
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

void TfmMain::FormCreate()
{
    SetApplicationTitle(SysConfig()->GetApplicationTitle());
    setWindowTitle(ApplicationTitle());
    pbMain->hide();
    SetStatusText(0, windowTitle());
    SetStatusText(2, QString());
    gBaseInfo->setFrameShape(QFrame::NoFrame);
    gBaseInfo->SetDefaultColWidth(80);
    gBaseInfo->SetColWidths(0, 48);
    connect(gBaseInfo, &TSupGrids::OnColumnSorted, this, [this] { Guarded([this] { GridAfterSort(); }); });
    FLastShownNode = QPersistentModelIndex();
    FActivated = false;
    BuildCategoryMenu();
    FCutPending = false;
    FTableName.clear();
    FShownId.clear();
    FCutText.clear();
}

void TfmMain::FormActivate()
{
    if (FActivated)
        return;
    FActivated = true;
    // Only a log-on that returned true goes on: one that raised has neither chosen an account
    // set nor made the backup, and moving without a backup is what the log-on exists to prevent.
    bool loggedOn = false;
    const auto endUnlessLoggedOn = qScopeGuard([&] {
        if (!loggedOn) {
            close();
            QCoreApplication::quit();
        }
    });
    loggedOn = FLogOn();
}

void TfmMain::acExitExecute()
{
    close();
}

void TfmMain::BuildCategoryMenu()
{
    const QStringList items = SplitCommaList(SysConfig()->GetBaseInfoMenuItems());
    for (int i = 0; i < items.size(); ++i) {
        QString caption = Trim(items[i]);
        auto* item = new QAction(
            ilMain.Icon(TImageList::Category), caption.replace(u'&', QStringLiteral("&&")), this);
        item->setData(i);
        connect(item, &QAction::triggered, this, [this, item] { Guarded([&] { CategoryMenuClick(item); }); });
        miBaseInfo->addAction(item);
    }
}

void TfmMain::CategoryMenuClick(QAction* item)
{
    if (FMoving)
        return; // the running batch moves records of FTableName
    const int i = item->data().toInt();
    FTableName = SysConfig()->GetBaseInfoTableName(i);
    FMaxLevel = SysConfig()->GetBaseInfoMaxLevel(i);
    gBaseInfo->ClearRows();
    const QStringList headers = SplitCommaList(SysConfig()->GetGridColumnHeaders(FTableName));
    const int n = int(headers.size());
    gBaseInfo->SetColCount(n + 3);
    gBaseInfo->SetCells(0, 0, QStringLiteral("序号"));
    gBaseInfo->SetColWidths(n + 1, -1);
    gBaseInfo->SetColWidths(n + 2, -1);
    for (int k = 0; k < n; ++k) {
        gBaseInfo->SetColWidths(k + 1, gBaseInfo->DefaultColWidth());
        gBaseInfo->SetCells(k + 1, 0, Trim(headers[k]));
    }
    gBaseInfo->ResetSort();
    fbFind->SetCategory(FTableName, TrimmedList(SysConfig()->GetGridColumnHeaders(FTableName)),
        TrimmedList(SysConfig()->GetGridColumnFieldNames(FTableName)));
    LoadTree();
}

void TfmMain::LoadTree()
{
    FShownId.clear();
    FCutPending = false;
    {
        const BusyGuard wait = WaitCursorGuard();
        const BusyGuard redraw = RedrawSuspended(tvBaseInfo);
        ClearGrid();
        tvBaseInfoItems->Clear();
        const QString sql = Format(SysConfig()->GetSelectRootNodeSQL(), { FTableName });
        TClientDataSet* ds = dmMain()->cdsBaseInfo;
        if (dmMain()->OpenQuery(sql, ds)) {
            ResolveCommonFields();
            TTreeNodeBatch roots;
            for (ds->First(); !ds->Eof(); ds->Next())
                AddNode(roots);
            tvBaseInfoItems->AddNodes(nullptr, std::move(roots));
        }
    }
    if (!tvBaseInfoItems->IsEmpty()) {
        tvBaseInfo->SetSingleExpand(true);
        tvBaseInfo->SetSelected(tvBaseInfoItems->Root(0));
    }
    tvBaseInfo->setFocus();
    tvBaseInfoClick();
}

void TfmMain::ResolveCommonFields()
{
    const TClientDataSet* ds = dmMain()->cdsBaseInfo;
    FCommonFields.clear();
    for (int i = 0; i < CommonFieldCount; ++i)
        FCommonFields.append(ds->FieldByName(SysConfig()->GetCommonFieldName(FTableName, i)).Index());
}

void TfmMain::ResolveShownFields()
{
    const TClientDataSet* ds = dmMain()->cdsBaseInfo;
    FShownFields.clear();
    for (const QString& name : FFieldNames)
        FShownFields.append(ds->FieldByName(name).Index());
}

// Adds a node for the current record of cdsBaseInfo to nodes, read where the store holds it;
// returns its picture.
int TfmMain::AddNode(TTreeNodeBatch& nodes) const
{
    const TClientDataSet* ds = dmMain()->cdsBaseInfo;
    const TRecordStore& store = ds->Store();
    const int row = ds->RecNo();
    QString scratch[4];
    const int picture
        = ds->Fields(FCommonFields[4]).AsInteger() != 0 ? TTreeNode::ClosedClass : TTreeNode::Record;
    nodes.Add(store.TextView(row, FCommonFields[0], scratch[0]),
        store.TextView(row, FCommonFields[1], scratch[1]), store.TextView(row, FCommonFields[2], scratch[2]),
        store.TextView(row, FCommonFields[3], scratch[3]), picture);
    return picture;
}

void TfmMain::ShowNode(TTreeNode* node)
{
    if (FTableName.isEmpty() || !tvBaseInfo->Selected())
        return;
    TTreeNode* target = node ? node : tvBaseInfo->Selected();
    const QString id = target->Data.Id;
    if (id != FShownId) {
        FShownId = id;
        // A node whose query failed (the connection was lost) is asked for again at the next click.
        auto loadAgain = qScopeGuard([this] {
            if (!dmMain()->cdsBaseInfo->Active())
                FShownId.clear();
        });
        const BusyGuard wait = WaitCursorGuard();
        ClearGrid();
        FFieldNames = TrimmedList(SysConfig()->GetGridColumnFieldNames(FTableName));
        if (target->IsRecord()) {
            LoadRecordById(id);
        } else {
            const BusyGuard redraw = RedrawSuspended(tvBaseInfo);
            LoadChildren(target, id);
        }
        gBaseInfo->Resort();
    }
    tvBaseInfoGetImageIndex(target);
}

void TfmMain::LoadRecordById(const QString& id)
{
    dmMain()->QueryBaseInfoFmt(SysConfig()->GetSelectNodesByIDSQL(FTableName), { FTableName, id });
    // Only the one data row that ClearGrid left is filled: the statement returns one record.
    if (dmMain()->cdsBaseInfo->RecordCount() > 0) {
        ResolveCommonFields();
        ResolveShownFields();
        BindGridRows();
        gBaseInfo->SetRowCount(2);
    }
}

void TfmMain::LoadChildren(TTreeNode* target, const QString& id)
{
    dmMain()->QueryBaseInfoFmt(SysConfig()->GetSelectNodesByParentIDSQL(), { FTableName, id });
    TClientDataSet* ds = dmMain()->cdsBaseInfo;
    const int count = ds->RecordCount();
    const BusyGuard progress = ProgressShown(pbMain, count);
    // Each setValue that moves the bar repaints it at once: a third of the time of a big class went
    // there, and 200 steps of half a percent still took 75 ms on a bar as wide as a 1280-pixel
    // screen. The bar advances at most once a screen frame, looked at every half percent.
    const int progressStep = std::max(count / 200, 1);
    QElapsedTimer progressPainted;
    progressPainted.start();
    tvBaseInfoItems->DeleteChildren(target);
    tvBaseInfoItems->SetImageIndex(target, TTreeNode::ClosedClass, TTreeNode::ClosedClass);
    // The sub-nodes enter the tree in one step, also those made before a record that fails.
    TTreeNodeBatch children;
    try {
        if (count > 0) {
            ResolveCommonFields();
            ResolveShownFields();
            BindGridRows();
        }
        gBaseInfo->SetRowCount(std::max(count + 1, 2));
        int row = 1;
        QString scratch;
        for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
            int picture = target->ImageIndex;
            if (ds->Store().TextView(ds->RecNo(), FCommonFields[2], scratch) != id)
                picture = AddNode(children);
            gBaseInfo->SetRowFontColor(
                row, picture == TTreeNode::ClosedClass ? ClassRowColor : QColor(Qt::black));
            if (row % progressStep == 0 && progressPainted.hasExpired(FFrameMs)) {
                pbMain->setValue(row + 1);
                progressPainted.start();
            }
        }
    } catch (...) {
        tvBaseInfoItems->AddNodes(target, std::move(children));
        throw;
    }
    tvBaseInfoItems->AddNodes(target, std::move(children));
    gBaseInfo->SetRow(1);
}

// The rows of cdsBaseInfo's result, read by the grid where they lie: the record number, the
// shown fields, then the id and the parent id in the two hidden columns.
void TfmMain::BindGridRows()
{
    QList<int> columns(gBaseInfo->ColCount(), TRecordGridSource::NoField);
    columns[0] = TRecordGridSource::RecordNumber;
    for (int k = 0; k < FShownFields.size() && k + 1 < columns.size(); ++k)
        columns[k + 1] = FShownFields[k];
    columns[IdColumn()] = FCommonFields[2];
    columns[ParIdColumn()] = FCommonFields[3];
    gBaseInfo->BindRows(
        std::make_shared<TRecordGridSource>(dmMain()->cdsBaseInfo->SharedStore(), std::move(columns)));
}

// Marks go with the rows: an emptied grid shows none.
void TfmMain::ClearGrid()
{
    gBaseInfo->ClearRows();
    gBaseInfo->SetRowCount(2);
    gBaseInfo->SetRowColor(1, QColor());
    gBaseInfo->SetRowFontColor(1, Qt::black);
}

TTreeNode* TfmMain::FindNodeById(const QString& id) const
{
    return tvBaseInfoItems->FindNodeById(id);
}

QString TfmMain::NodePath(const TTreeNode* node) const
{
    QString path = node->Text();
    for (const TTreeNode* up = node->Parent(); up; up = up->Parent())
        path = up->Text() + u'\\' + path;
    return path;
}

int TfmMain::IdColumn() const
{
    return gBaseInfo->ColCount() - 2;
}

int TfmMain::ParIdColumn() const
{
    return gBaseInfo->ColCount() - 1;
}

std::optional<int> TfmMain::SelectedLevel() const
{
    const TTreeNode* selected = tvBaseInfo->Selected();
    return selected ? std::optional<int>(selected->Level()) : std::nullopt;
}

void TfmMain::tvBaseInfoClick()
{
    FLastShownNode = tvBaseInfoItems->IndexOf(tvBaseInfo->Selected());
    ShowNode(tvBaseInfo->Selected());
}

void TfmMain::tvBaseInfoKeyUp()
{
    if (tvBaseInfo->Selected() != tvBaseInfoItems->NodeOf(FLastShownNode))
        tvBaseInfoClick();
}

void TfmMain::tvBaseInfoKeyPress(QChar& key)
{
    if (key == QChar(13)) {
        gBaseInfo->setFocus();
        key = QChar();
    }
}

void TfmMain::tvBaseInfoMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    if (button != Qt::RightButton)
        return;
    if (TTreeNode* node = tvBaseInfo->NodeAt(pos))
        tvBaseInfo->SetSelected(node);
}

void TfmMain::tvBaseInfoGetImageIndex(TTreeNode* node)
{
    if (!node || node->IsRecord())
        return;
    const int picture = tvBaseInfo->IsExpanded(node) ? TTreeNode::OpenClass : TTreeNode::ClosedClass;
    tvBaseInfoItems->SetImageIndex(node, picture, picture);
}

// Only the click's own Ctrl marks: the grid may have missed Ctrl going up (a message box had the
// focus), so a remembered key state would mark rows of plain clicks.
void TfmMain::gBaseInfoClick(Qt::KeyboardModifiers shift)
{
    TTreeNode* selected = tvBaseInfo->Selected();
    const QString id = gBaseInfo->Cells(IdColumn(), gBaseInfo->Row());
    if (!selected || id.isEmpty())
        return;
    if (!tvBaseInfo->IsExpanded(selected))
        tvBaseInfo->Expand(selected, true);
    const TTreeNode* holder = selected->HasChildren() ? selected : selected->Parent();
    if (holder) {
        if (TTreeNode* node = tvBaseInfoItems->FindChildById(holder, id))
            tvBaseInfo->SetSelected(node);
    }
    if (shift & Qt::ControlModifier) {
        const int row = gBaseInfo->Row();
        gBaseInfo->SetRowColor(row, gBaseInfo->RowColor(row) == MarkedRowColor ? QColor() : MarkedRowColor);
    }
}

void TfmMain::gBaseInfoDblClick()
{
    const QString id = gBaseInfo->Cells(IdColumn(), gBaseInfo->SelectionTop());
    if (id.isEmpty())
        return;
    const TTreeNode* node = FindNodeById(id);
    if (node && !node->IsRecord())
        tvBaseInfoClick();
}

void TfmMain::GridAfterSort()
{
    gBaseInfoClick(Qt::NoModifier);
}

void TfmMain::acFindUpdate()
{
    acFind->setEnabled(!FMoving && !FTableName.isEmpty());
}

void TfmMain::acFindExecute()
{
    fbFind->Open();
}

// Levels already in the tree are used as they are; a level is loaded (by showing its parent,
// as a click would) only where the next class on the way is missing.
void TfmMain::Reveal(const TFoundRecord& record)
{
    const QStringList chain = record.PathIds.isEmpty() ? QStringList { record.Id } : record.PathIds;
    TTreeNode* node = nullptr;
    for (const QString& id : chain) {
        TTreeNode* next = tvBaseInfoItems->FindChildById(node, id); // a root when node is null
        if (!next && node) {
            tvBaseInfo->SetSelected(node);
            FShownId.clear();
            tvBaseInfoClick();
            next = tvBaseInfoItems->FindChildById(node, id);
        }
        if (!next) {
            ShowInfo(QStringLiteral("找不到该记录所在的类别，可能已被搬移或删除，请重新查找！"));
            return;
        }
        node = next;
    }
    tvBaseInfo->SetSelected(node);
    tvBaseInfoClick();
    for (int row = 1; row < gBaseInfo->RowCount(); ++row) {
        if (gBaseInfo->Cells(IdColumn(), row) == record.Id) {
            gBaseInfo->SetRow(row);
            gBaseInfo->scrollTo(gBaseInfo->currentIndex(), QAbstractItemView::PositionAtCenter);
            break;
        }
    }
    gBaseInfo->setFocus();
}

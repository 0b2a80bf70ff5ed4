#include "ui/main/TfmMain.h"

#include "base/EventGuard.h"
#include "base/Helpers.h"
#include "common/ScreenCursor.h"
#include "config/CommaList.h"
#include "config/TSysConfig.h"
#include "controls/TSupGrids.h"
#include "data/TMoveBatchScope.h"
#include "data/TdmMain.h"
#include "ui/login/LogOn.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TDragSource.h"
#include "ui/main/TDropMenu.h"
#include "ui/main/TFindBar.h"
#include "ui/main/TfmMoveHistory.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTableView>

namespace {

const QColor ClassRowColor(0, 150, 0);
const QColor MarkedRowColor(0, 128, 128);
constexpr int CommonFieldCount = 5;

// Resumes drawing on every way out.
class RedrawSuspended {
public:
    explicit RedrawSuspended(QWidget* widget)
        : FWidget(widget)
    {
        FWidget->setUpdatesEnabled(false);
    }
    ~RedrawSuspended() { FWidget->setUpdatesEnabled(true); }
    RedrawSuspended(const RedrawSuspended&) = delete;
    RedrawSuspended& operator=(const RedrawSuspended&) = delete;

private:
    QWidget* FWidget;
};

class WaitCursor {
public:
    WaitCursor() { WaitCursorOn(); }
    ~WaitCursor() { WaitCursorOff(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QStringList TrimmedList(const QString& commaList)
{
    QStringList items = SplitCommaList(commaList);
    for (QString& item : items)
        item = Trim(item);
    return items;
}

} // namespace

TfmMain::TfmMain(std::function<bool()> logOn, QWidget* parent)
    : QMainWindow(parent)
    , FLogOn(logOn ? std::move(logOn) : std::function<bool()>(LogOn))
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
        WaitCursor wait;
        RedrawSuspended redraw(tvBaseInfo);
        ClearGrid();
        tvBaseInfoItems->Clear();
        const QString sql = Format(SysConfig()->GetSelectRootNodeSQL(), { FTableName });
        TClientDataSet* ds = dmMain()->cdsBaseInfo;
        if (dmMain()->OpenQuery(sql, ds)) {
            ResolveCommonFields();
            std::vector<std::unique_ptr<TTreeNode>> roots;
            roots.reserve(size_t(ds->RecordCount()));
            for (ds->First(); !ds->Eof(); ds->Next())
                roots.push_back(NewNode());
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

// A node for the current record of cdsBaseInfo, not yet in the tree.
std::unique_ptr<TTreeNode> TfmMain::NewNode()
{
    const TClientDataSet* ds = dmMain()->cdsBaseInfo;
    NodeData data { ds->Fields(FCommonFields[0]).AsString(), ds->Fields(FCommonFields[1]).AsString(),
        ds->Fields(FCommonFields[2]).AsString(), ds->Fields(FCommonFields[3]).AsString() };
    const int picture
        = ds->Fields(FCommonFields[4]).AsInteger() != 0 ? TTreeNode::ClosedClass : TTreeNode::Record;
    return std::make_unique<TTreeNode>(std::move(data), picture);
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
        WaitCursor wait;
        ClearGrid();
        FFieldNames = TrimmedList(SysConfig()->GetGridColumnFieldNames(FTableName));
        if (target->IsRecord()) {
            LoadRecordById(id);
        } else {
            RedrawSuspended redraw(tvBaseInfo);
            struct HideProgress {
                QProgressBar* bar;
                ~HideProgress() { bar->hide(); }
            } hideProgress { pbMain };
            LoadChildren(target, id);
        }
        gBaseInfo->Resort();
    }
    tvBaseInfoGetImageIndex(target);
}

void TfmMain::LoadRecordById(const QString& id)
{
    dmMain()->QueryBaseInfoFmt(SysConfig()->GetSelectNodesByIDSQL(FTableName), { FTableName, id });
    TClientDataSet* ds = dmMain()->cdsBaseInfo;
    // Only the one data row that ClearGrid left is filled: the statement returns one record.
    if (ds->RecordCount() > 0) {
        ResolveCommonFields();
        ResolveShownFields();
        ds->First();
        FillRow(1);
    }
}

void TfmMain::LoadChildren(TTreeNode* target, const QString& id)
{
    dmMain()->QueryBaseInfoFmt(SysConfig()->GetSelectNodesByParentIDSQL(), { FTableName, id });
    TClientDataSet* ds = dmMain()->cdsBaseInfo;
    const int count = ds->RecordCount();
    pbMain->setRange(0, std::max(count, 1)); // an empty range would make it a busy indicator
    pbMain->setValue(1);
    pbMain->show();
    gBaseInfo->SetRowCount(std::max(count + 1, 2));
    tvBaseInfoItems->DeleteChildren(target);
    tvBaseInfoItems->SetImageIndex(target, TTreeNode::ClosedClass, TTreeNode::ClosedClass);
    // The sub-nodes enter the tree in one step, also those made before a record that fails.
    std::vector<std::unique_ptr<TTreeNode>> children;
    try {
        if (count > 0) {
            ResolveCommonFields();
            ResolveShownFields();
        }
        children.reserve(size_t(count));
        int row = 1;
        for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
            int picture = target->ImageIndex;
            if (ds->Fields(FCommonFields[2]).AsString() != id) {
                children.push_back(NewNode());
                picture = children.back()->ImageIndex;
            }
            FillRow(row);
            gBaseInfo->SetRowFontColor(
                row, picture == TTreeNode::ClosedClass ? ClassRowColor : QColor(Qt::black));
            pbMain->setValue(pbMain->value() + 1);
        }
    } catch (...) {
        tvBaseInfoItems->AddNodes(target, std::move(children));
        throw;
    }
    tvBaseInfoItems->AddNodes(target, std::move(children));
    gBaseInfo->SetRow(1);
}

void TfmMain::FillRow(int row)
{
    const TClientDataSet* ds = dmMain()->cdsBaseInfo;
    gBaseInfo->SetRowColor(row, QColor());
    gBaseInfo->SetRowFontColor(row, Qt::black);
    gBaseInfo->SetCells(0, row, QString::number(row));
    for (int k = 0; k < FShownFields.size(); ++k)
        gBaseInfo->SetCells(k + 1, row, ds->Fields(FShownFields[k]).AsString());
    gBaseInfo->SetCells(IdColumn(), row, ds->Fields(FCommonFields[2]).AsString());
    gBaseInfo->SetCells(ParIdColumn(), row, ds->Fields(FCommonFields[3]).AsString());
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

// Nothing is cut or pasted while a batch of moves runs.
void TfmMain::acCutUpdate()
{
    const bool cuttable = FoundListFocused() ? fbFind->lvFound->selectionModel()->hasSelection()
                                             : TMoveRules::CanCut(SelectedLevel());
    acCut->setEnabled(!FMoving && cuttable);
}

void TfmMain::acInsertBrotherUpdate()
{
    acInsertBrother->setEnabled(!FMoving
        && TMoveRules::CanPaste(TMoveRules::Paste::AsSibling, SelectedLevel(), FCutPending, FMaxLevel));
}

void TfmMain::acAddChildUpdate()
{
    acAddChild->setEnabled(!FMoving
        && TMoveRules::CanPaste(TMoveRules::Paste::AsChild, SelectedLevel(), FCutPending, FMaxLevel));
}

// A refused cut ends with its message (or silently) and leaves the cut that was pending before
// as it was: a paste then moves exactly what the operator cut and saw confirmed.
void TfmMain::acCutExecute()
{
    QList<TCutEntry> cut;
    QStringList paths;
    TMoveRules::CutKind kind = TMoveRules::CutKind::Tree;
    if (focusWidget() == tvBaseInfo) {
        const TTreeNode* node = tvBaseInfo->Selected();
        if (!node)
            return;
        const bool isClass = !node->IsRecord();
        const QString refusal = TMoveRules::CutRefusal(TMoveRules::CutFrom::Tree, node->Data.Id, isClass,
            isClass && SysConfig()->GetSupportNotLeafNode());
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return;
        }
        cut.append({ node->Data.Id, node->Data.ParId });
        paths.append(NodePath(node));
    } else if (FoundListFocused()) {
        CutFound(cut, paths);
        kind = TMoveRules::CutKind::Range;
    } else if (CutMarkedRows(cut, paths)) {
        kind = TMoveRules::CutKind::Marked;
    } else {
        CutRange(cut, paths);
        kind = TMoveRules::CutKind::Range;
    }
    WriteCut(cut);
    FCutKind = kind;
    FCutPaths = paths;
    FCutText = TMoveRules::CutText(kind, paths);
    SetStatusText(2, QString());
    FCutPending = true;
}

// Every marked row and the top row of the selection, in grid order. False when no row is marked.
bool TfmMain::CutMarkedRows(QList<TCutEntry>& cut, QStringList& paths)
{
    bool marked = false;
    const int top = gBaseInfo->SelectionTop();
    for (int row = 1; row < gBaseInfo->RowCount(); ++row) {
        const bool isMarked = gBaseInfo->RowColor(row) == MarkedRowColor;
        marked = marked || isMarked;
        if (isMarked || row == top)
            paths.append(NodePath(CutGridRow(row, cut)));
    }
    return marked;
}

void TfmMain::CutRange(QList<TCutEntry>& cut, QStringList& paths)
{
    cut.clear();
    paths.clear();
    for (int row = gBaseInfo->SelectionTop(); row <= gBaseInfo->SelectionBottom(); ++row)
        paths.append(NodePath(CutGridRow(row, cut)));
}

// Takes one grid row into the cut, or refuses the whole cut (silent abort after the message).
TTreeNode* TfmMain::CutGridRow(int row, QList<TCutEntry>& cut)
{
    const QString id = gBaseInfo->Cells(IdColumn(), row);
    if (TMoveRules::IsProtectedId(id)) {
        ShowInfo(TMoveRules::ProtectedText);
        Abort();
    }
    TTreeNode* node = FindNodeById(id);
    if (!node)
        Abort(); // a row without a record, such as the one row of an empty grid
    const bool isClass = !node->IsRecord();
    const QString refusal = TMoveRules::CutRefusal(
        TMoveRules::CutFrom::Grid, id, isClass, isClass && SysConfig()->GetSupportNotLeafNode());
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        Abort();
    }
    cut.append({ id, node->Data.ParId });
    return node;
}

bool TfmMain::FoundListFocused() const
{
    return fbFind->isVisible() && focusWidget() == fbFind->lvFound;
}

// The selected found records, each with the parent it has now, wherever it lies.
void TfmMain::CutFound(QList<TCutEntry>& cut, QStringList& paths)
{
    const QList<TFoundRecord> records = fbFind->SelectedRecords();
    if (records.isEmpty())
        Abort();
    const bool supportNotLeafNode = SysConfig()->GetSupportNotLeafNode();
    for (const TFoundRecord& record : records) {
        const QString refusal = TMoveRules::CutRefusal(
            TMoveRules::CutFrom::Grid, record.Id, record.IsClass, record.IsClass && supportNotLeafNode);
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            Abort();
        }
        cut.append({ record.Id, record.ParId });
        paths.append(QStringList(record.PathCaptions + QStringList { record.Caption }).join(u'\\'));
    }
}

// The entries of gCut: column 1 the id, column 2 the parent id at cut time; blank rows skipped.
QList<TCutEntry> TfmMain::ReadCut() const
{
    QList<TCutEntry> cut;
    for (int row = 1; row < gCut->RowCount(); ++row) {
        const QString id = gCut->Cells(1, row);
        if (!id.isEmpty())
            cut.append({ id, gCut->Cells(2, row) });
    }
    return cut;
}

void TfmMain::WriteCut(const QList<TCutEntry>& cut)
{
    gCut->ClearRows();
    gCut->SetRowCount(std::max(int(cut.size()) + 1, 2));
    for (int j = 0; j < cut.size(); ++j) {
        gCut->SetCells(1, j + 1, cut[j].Id);
        gCut->SetCells(2, j + 1, cut[j].ParId);
    }
}

void TfmMain::acInsertBrotherExecute()
{
    RunPaste(TMoveRules::Paste::AsSibling);
}

void TfmMain::acAddChildExecute()
{
    RunPaste(TMoveRules::Paste::AsChild);
}

void TfmMain::RunPaste(TMoveRules::Paste paste)
{
    if (!ConfirmMove(paste))
        return;
    WaitCursorOn();
    ShowMoveStarted();
    try {
        paste == TMoveRules::Paste::AsSibling ? DoInsertBrother() : DoAddChild();
    } catch (...) {
        ShowMoveEnded();
        WaitCursorOff();
        throw;
    }
    ShowMoveEnded();
    WaitCursorOff();
}

bool TfmMain::ConfirmMove(TMoveRules::Paste paste)
{
    return AskYesNo(TMoveRules::ConfirmCaption(),
        TMoveRules::ConfirmText(paste, FCutText, NodePath(tvBaseInfo->Selected())));
}

void TfmMain::DoInsertBrother()
{
    const TTreeNode* destination = tvBaseInfo->Selected();
    MoveCut(TMoveRules::Paste::AsSibling, destination->Data.ParId, destination->Level());
}

void TfmMain::DoAddChild()
{
    const TTreeNode* destination = tvBaseInfo->Selected();
    MoveCut(TMoveRules::Paste::AsChild, destination->Data.Id, destination->Level());
}

// One procedure call per cut record. The first failure ends the batch after its message; the
// records moved before it leave the cut list, so that the next paste goes on with the rest.
void TfmMain::MoveCut(TMoveRules::Paste paste, const QString& newParId, int destinationLevel)
{
    const QList<TCutEntry> cut = ReadCut();
    const QString refusal = TMoveRules::PasteRefusal(paste, newParId, cut);
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    const int level = TMoveRules::NewLevel(paste, destinationLevel);
    QString lastOldParId;
    {
        const QScopedValueRollback<bool> moving(FMoving, true);
        UpdateActions(); // the loop below never idles: the buttons must show now that they refuse
        const TMoveBatchScope batch(dmMain()->MoveHistory, FTableName,
            TMoveRules::ConfirmTarget(paste, NodePath(tvBaseInfo->Selected())), int(cut.size()));
        for (int i = 0; i < cut.size(); ++i) {
            try {
                dmMain()->MoveBaseInfoNode(FTableName, cut[i].Id, cut[i].ParId, newParId, level);
            } catch (...) {
                if (i > 0) {
                    WriteCut(cut.mid(i));
                    FCutPaths = FCutPaths.mid(i);
                    FCutText = TMoveRules::CutText(FCutKind, FCutPaths); // the next confirmation's
                }
                throw;
            }
            ShowMovedCount(i + 1);
            lastOldParId = cut[i].ParId;
        }
    }
    RefreshAfterMove(lastOldParId);
}

void TfmMain::RefreshAfterMove(const QString& lastOldParId)
{
    gCut->ClearRows();
    FCutPending = false;
    // The database has changed: the grid must not keep showing the old content of the
    // destination's parent just because it was the node last shown.
    FShownId.clear();
    RefreshAround(tvBaseInfo->Selected());
    RefreshAround(FindNodeById(lastOldParId));
    if (fbFind->isVisible())
        fbFind->Refresh();
}

void TfmMain::RefreshAround(TTreeNode* node)
{
    if (!node)
        return;
    if (node->Level() == 0)
        LoadTree();
    else
        ShowNode(node->Parent());
}

void TfmMain::acMoveHistoryUpdate()
{
    // A server without the history (the product's own) is found out once, by a probe.
    const bool supported = dmMain() && dmMain()->MoveHistory.Supported();
    acMoveHistory->setEnabled(supported && !FMoving);
    acMoveHistory->setToolTip(supported ? acMoveHistory->text() : TMoveHistory::UnsupportedText());
}

void TfmMain::acMoveHistoryExecute()
{
    auto* form = new TfmMoveHistory(dmMain()->MoveHistory, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::ApplicationModal);
    connect(form, &TfmMoveHistory::Undone, this, [this](const QString& table, const QStringList& parents) {
        Guarded([&] { RefreshAfterUndo(table, parents); });
    });
    form->show();
}

// Reloads around the classes an undo touched; too many of them, or not known, reload the tree.
void TfmMain::RefreshAfterUndo(const QString& tableName, const QStringList& touchedParentIds)
{
    constexpr int MostRefreshed = 20;
    if (FTableName.isEmpty() || !SameText(tableName, FTableName))
        return;
    FShownId.clear();
    if (touchedParentIds.isEmpty() || touchedParentIds.size() > MostRefreshed) {
        LoadTree();
        return;
    }
    for (const QString& id : touchedParentIds)
        RefreshAround(FindNodeById(id));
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

bool TfmMain::BeginDrag(QWidget* source)
{
    if (FMoving || FCutBeforeDrag)
        return false;
    FCutBeforeDrag = SavedCut { ReadCut(), FCutKind, FCutPaths, FCutText, FCutPending };
    source->setFocus();
    if (source == gBaseInfo) {
        // What the click on the row would have done: its node becomes the tree's selection.
        gBaseInfoClick(Qt::NoModifier);
    }
    FCutPending = false;
    RunAction(acCut, &TfmMain::acCutUpdate, &TfmMain::acCutExecute);
    if (FCutPending)
        return true;
    CancelDrag();
    return false;
}

void TfmMain::DropOn(TTreeNode* node, const QPoint& globalPos)
{
    if (!FCutBeforeDrag)
        return;
    if (!node) {
        CancelDrag();
        return;
    }
    // The node is selected only once a paste is chosen: selecting opens and closes branches,
    // which would move the node away from the menu.
    const auto allowed = [&](TMoveRules::Paste paste) {
        return TMoveRules::CanPaste(paste, node->Level(), FCutPending, FMaxLevel);
    };
    const std::optional<TMoveRules::Paste> paste = TDropMenu::Choose(
        tvBaseInfo, globalPos, allowed(TMoveRules::Paste::AsSibling), allowed(TMoveRules::Paste::AsChild));
    if (!paste) {
        CancelDrag();
        return;
    }
    FCutBeforeDrag.reset(); // from here on a cut like any other
    tvBaseInfo->SetSelected(node);
    if (*paste == TMoveRules::Paste::AsSibling)
        RunAction(acInsertBrother, &TfmMain::acInsertBrotherUpdate, &TfmMain::acInsertBrotherExecute);
    else
        RunAction(acAddChild, &TfmMain::acAddChildUpdate, &TfmMain::acAddChildExecute);
}

void TfmMain::CancelDrag()
{
    if (!FCutBeforeDrag)
        return;
    WriteCut(FCutBeforeDrag->entries);
    FCutKind = FCutBeforeDrag->kind;
    FCutPaths = FCutBeforeDrag->paths;
    FCutText = FCutBeforeDrag->text;
    FCutPending = FCutBeforeDrag->pending;
    FCutBeforeDrag.reset();
}

// The drop itself arrives inside QDrag::exec; the menu and the paste run once the drag is over.
void TfmMain::DragFrom(QWidget* source)
{
    if (!BeginDrag(source))
        return;
    FDropNode = QPersistentModelIndex();
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setData(TDragSource::MimeType, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    DropOn(tvBaseInfoItems->NodeOf(FDropNode), FDropPos);
}

// A closed class opens when a drag rests on it; one whose level was never loaded is loaded as a
// click would load it. It opens in place: the single-expand mode would close the branch selected
// before and move the node away from under the pointer, where the drop is to land.
void TfmMain::tvBaseInfoDragHover(TTreeNode* node)
{
    if (!node || node->IsRecord() || tvBaseInfo->IsExpanded(node))
        return;
    if (!node->HasChildren()) {
        const bool singleExpand = tvBaseInfo->SingleExpand();
        tvBaseInfo->SetSingleExpand(false);
        const auto restore = qScopeGuard([&] { tvBaseInfo->SetSingleExpand(singleExpand); });
        tvBaseInfo->SetSelected(node);
        tvBaseInfoClick();
    }
    tvBaseInfo->Expand(node, false);
}

// Between two records only repaints and timers run: operator input waits until the batch is
// over, so nothing can change the category or the cut list under it.
void TfmMain::ProcessPendingPaints()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmMain::ShowMoveStarted()
{
    SetStatusText(1, QStringLiteral("搬移工作正在进行 ..."));
    ProcessPendingPaints();
}

void TfmMain::ShowMoveEnded()
{
    SetStatusText(1, QString());
    ProcessPendingPaints();
}

void TfmMain::ShowMovedCount(int count)
{
    SetStatusText(2, TMoveRules::MovedCountText(count));
    ProcessPendingPaints();
}

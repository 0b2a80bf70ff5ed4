#include "base/EventGuard.h"
#include "base/Helpers.h"
#include "common/BusyGuards.h"
#include "config/TSysConfig.h"
#include "controls/TSupGrids.h"
#include "data/TMoveBatchScope.h"
#include "data/TdmMain.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TDragSource.h"
#include "ui/main/TDropMenu.h"
#include "ui/main/TFindBar.h"
#include "ui/main/TfmMain.h"
#include "ui/main/TfmMoveHistory.h"

#include <QCoreApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTableView>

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
    const BusyGuard wait = WaitCursorGuard();
    ShowMoveStarted();
    const auto ended = qScopeGuard([this] { ShowMoveEnded(); });
    paste == TMoveRules::Paste::AsSibling ? DoInsertBrother() : DoAddChild();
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

// A label whose text changes has the status bar lay itself out again, unless the label's size is
// fixed: the count panel keeps the size the layout gave it while the batch runs.
void TfmMain::ShowMoveStarted()
{
    SetStatusText(1, QStringLiteral("搬移工作正在进行 ..."));
    ProcessPendingPaints();
    QLabel* count = sbMainPanels[2];
    FCountPanelLimits = { count->minimumSize(), count->maximumSize() };
    count->setFixedSize(count->size());
}

// The count is painted now, however the batch ended.
void TfmMain::ShowMoveEnded()
{
    QLabel* count = sbMainPanels[2];
    count->setMinimumSize(FCountPanelLimits.first);
    count->setMaximumSize(FCountPanelLimits.second);
    count->setUpdatesEnabled(true);
    FMovedCountPainted.invalidate();
    SetStatusText(1, QString());
    ProcessPendingPaints();
}

// The text is always current; painting it after every record held a batch back, so it is painted
// at most once a frame (enabling updates repaints it).
void TfmMain::ShowMovedCount(int count)
{
    SetStatusText(2, TMoveRules::MovedCountText(count));
    const bool frameDue = !FMovedCountPainted.isValid() || FMovedCountPainted.hasExpired(FFrameMs);
    if (frameDue)
        FMovedCountPainted.start();
    sbMainPanels[2]->setUpdatesEnabled(frameDue);
    ProcessPendingPaints();
}

#pragma once

#include "data/TMoveRules.h"
#include "ui/main/TfmMainUi.h"

#include <QColor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSize>
#include <functional>
#include <optional>

class TTreeNode;
class TTreeNodeBatch;
struct TFoundRecord;

// The tool's working window: the category menu, the class tree of the chosen category, the
// records of the selected node, and the move workflow (cut, paste as sibling or as child).
// Everything it reads comes through the data module's cdsBaseInfo; it changes the database only
// through MoveBaseInfoNode.
//
// The event handlers below may raise; the window connects every event to them through
// Guarded(), so nothing crosses the event loop.
class TfmMain : public QMainWindow, public TfmMainUi {
    Q_OBJECT

public:
    // logOn runs at the first activation; false ends the program.
    explicit TfmMain(std::function<bool()> logOn, QWidget* parent = nullptr);
    ~TfmMain() override;

    QString StatusText(int panel) const;
    QString TableName() const { return FTableName; }
    QString ShownId() const { return FShownId; }
    bool CutPending() const { return FCutPending; }
    QString CutText() const { return FCutText; }
    bool Moving() const { return FMoving; }
    // How often the moved count and the progress bar of a loading class are painted: once a screen
    // frame by default.
    void SetFrameMs(int ms) { FFrameMs = ms; }

    // Event handlers.
    void FormActivate();
    void acExitExecute();
    void tvBaseInfoClick();
    void tvBaseInfoKeyPress(QChar& key);
    void tvBaseInfoKeyUp();
    void tvBaseInfoMouseDown(Qt::MouseButton button, const QPoint& pos);
    void tvBaseInfoGetImageIndex(TTreeNode* node);
    void gBaseInfoClick(Qt::KeyboardModifiers shift);
    void gBaseInfoDblClick();
    void acCutUpdate();
    void acInsertBrotherUpdate();
    void acAddChildUpdate();
    void acCutExecute();
    void acInsertBrotherExecute();
    void acAddChildExecute();
    void acMoveHistoryUpdate();
    void acMoveHistoryExecute();
    void acFindUpdate();
    void acFindExecute();
    // Loads the tree down to the record's class, shows that class, and makes the record's row
    // current in the grid.
    void Reveal(const TFoundRecord& record);
    // Drag and drop: what is dragged from source is cut as Ctrl+C would cut it (false when the
    // cut is refused); dropped on a node, it is pasted there as the drop menu's choice says, by
    // the paste actions. A drag that ends elsewhere, or 取消, leaves the cut that was pending before.
    bool BeginDrag(QWidget* source);
    void DropOn(TTreeNode* node, const QPoint& globalPos);
    void CancelDrag();
    void tvBaseInfoDragHover(TTreeNode* node);
    // The three enabling handlers; run whenever the interface is idle.
    void UpdateActions();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectEvents();
    void RunAction(QAction* action, void (TfmMain::*update)(), void (TfmMain::*execute)());
    void SetStatusText(int panel, const QString& text);

    // Tree and record list.
    void FormCreate();
    void BuildCategoryMenu();
    void CategoryMenuClick(QAction* item);
    void LoadTree();
    int AddNode(TTreeNodeBatch& nodes) const;
    void ShowNode(TTreeNode* node);
    void LoadRecordById(const QString& id);
    void LoadChildren(TTreeNode* target, const QString& id);
    void BindGridRows();
    void ClearGrid();
    TTreeNode* FindNodeById(const QString& id) const;
    QString NodePath(const TTreeNode* node) const;
    int IdColumn() const;
    int ParIdColumn() const;
    void GridAfterSort();
    void ResolveCommonFields();
    void ResolveShownFields();
    std::optional<int> SelectedLevel() const;

    // Move workflow (TfmMainMoves.cpp).
    bool CutMarkedRows(QList<TCutEntry>& cut, QStringList& paths);
    void CutFound(QList<TCutEntry>& cut, QStringList& paths);
    bool FoundListFocused() const;
    void CutRange(QList<TCutEntry>& cut, QStringList& paths);
    TTreeNode* CutGridRow(int row, QList<TCutEntry>& cut);
    QList<TCutEntry> ReadCut() const;
    void WriteCut(const QList<TCutEntry>& cut);
    void RunPaste(TMoveRules::Paste paste);
    bool ConfirmMove(TMoveRules::Paste paste);
    void DoInsertBrother();
    void DoAddChild();
    void MoveCut(TMoveRules::Paste paste, const QString& newParId, int destinationLevel);
    void RefreshAfterMove(const QString& lastOldParId);
    void RefreshAround(TTreeNode* node);
    void RefreshAfterUndo(const QString& tableName, const QStringList& touchedParentIds);
    void ProcessPendingPaints();
    void ShowMoveStarted();
    void ShowMoveEnded();
    void ShowMovedCount(int count);
    void DragFrom(QWidget* source);

    static const QColor MarkedRowColor;

    std::function<bool()> FLogOn;

    bool FActivated = false;
    QString FTableName;
    int FMaxLevel = 0;
    QString FShownId;
    QPersistentModelIndex FLastShownNode;
    bool FCutPending = false;
    QString FCutText;
    // How the entries of gCut were cut and their node paths then: what the confirmation names.
    TMoveRules::CutKind FCutKind = TMoveRules::CutKind::Tree;
    QStringList FCutPaths;
    bool FMoving = false;
    struct SavedCut {
        QList<TCutEntry> entries;
        TMoveRules::CutKind kind;
        QStringList paths;
        QString text;
        bool pending;
    };
    std::optional<SavedCut> FCutBeforeDrag; // while a drag runs
    QPersistentModelIndex FDropNode;
    QPoint FDropPos;
    int FFrameMs = 16;
    QPair<QSize, QSize> FCountPanelLimits; // minimum and maximum, while a batch runs
    QElapsedTimer FMovedCountPainted;

    // Field positions in cdsBaseInfo of the last query, looked up once per query.
    QStringList FFieldNames; // the grid's, of ShowNode
    QList<int> FShownFields;
    QList<int> FCommonFields;
};

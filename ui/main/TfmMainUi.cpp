/*
 * Builds the main window's widgets in code: a tree of base-information nodes on the left and, on
 * the right, a vertical splitter holding a hidden find bar above the grid gBaseInfo, with a thin
 * progress bar below. The actions are made first because the menu bar, the popup menu pmEdit and
 * the toolbar all hold the same QAction objects, so enabling or disabling one action updates every
 * place it appears. Widgets created without a parent are adopted when added to a splitter or
 * layout, and the window ends up owning the whole tree.
 */
#include "ui/main/TfmMainUi.h"

#include "common/CjkFont.h"
#include "controls/TSupGrids.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"
#include "ui/main/TFindBar.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

void TfmMainUi::SetupUi(QMainWindow* window)
{
    window->setFont(CjkFont());
    window->resize(1024, 700); // the size to come back to from maximized
    window->setWindowState(Qt::WindowMaximized);

    CreateActions(window);

    // The model is parented to the window, which deletes it; the tree view gets its parent only
    // when Splitter1 adds it.
    tvBaseInfoItems = new TBaseInfoTreeModel(window);
    tvBaseInfoItems->SetImages(&ilTree);
    tvBaseInfo = new TBaseInfoTree;
    tvBaseInfo->SetTreeModel(tvBaseInfoItems);
    tvBaseInfo->setIconSize(QSize(16, 16));
    tvBaseInfo->setContextMenuPolicy(Qt::CustomContextMenu);

    pMain = new QWidget;
    gBaseInfo = new TSupGrids(pMain);
    gBaseInfo->SetOptions(TStringGrid::goFixedVertLine | TStringGrid::goFixedHorzLine
        | TStringGrid::goVertLine | TStringGrid::goHorzLine | TStringGrid::goRangeSelect
        | TStringGrid::goColSizing | TStringGrid::goTabs | TStringGrid::goRowSelect);
    gBaseInfo->SetDefaultRowHeight(20);
    QPalette white = gBaseInfo->palette();
    white.setColor(QPalette::Base, Qt::white);
    gBaseInfo->setPalette(white);
    gBaseInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    fbFind = new TFindBar;
    fbFind->hide();
    // The find bar is added first so it sits above the grid; stretch factor 1 on index 1 gives
    // extra height to the grid rather than the bar, and non-collapsible panes cannot be dragged
    // down to zero.
    spFind = new QSplitter(Qt::Vertical, pMain);
    spFind->addWidget(fbFind);
    spFind->addWidget(gBaseInfo);
    spFind->setStretchFactor(1, 1);
    spFind->setChildrenCollapsible(false);
    spFind->setSizes({ 220, 480 });
    pbMain = new QProgressBar(pMain);
    pbMain->setFixedHeight(16);
    pbMain->setTextVisible(false);
    // Zero margins and spacing put the splitter directly over the progress bar; only the splitter
    // stretches, so the bar keeps its fixed 16 pixels.
    auto* layout = new QVBoxLayout(pMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(spFind, 1);
    layout->addWidget(pbMain);

    // gCut is owned by the window but is added to no layout or splitter.
    gCut = new TSupGrids(window);
    gCut->hide();

    // The tree starts about 201 pixels wide and the right panel 800; only the right panel has a
    // stretch factor, so widening the window widens the grid side.
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->addWidget(tvBaseInfo);
    Splitter1->addWidget(pMain);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({ 201, 800 });
    window->setCentralWidget(Splitter1);

    // These run after CreateActions, since they insert the action pointers it sets.
    CreateMenus(window);
    CreateToolBar(window);
    CreateStatusBar(window);
}

void TfmMainUi::CreateActions(QMainWindow* window)
{
    // Each action is owned by the window and uses its caption as its tooltip; it is also added to
    // the window, so its shortcut works anywhere in the window and not only through a menu or
    // toolbar.
    auto action = [&](const QString& caption, int picture, const QKeySequence& shortcut) {
        auto* a = new QAction(ilMain.Icon(picture), caption, window);
        a->setToolTip(caption);
        a->setShortcut(shortcut);
        window->addAction(a);
        return a;
    };
    acCut = action(QStringLiteral("剪切"), TImageList::Cut, QKeySequence(Qt::CTRL | Qt::Key_C));
    acInsertBrother = action(
        QStringLiteral("添加为同级节点"), TImageList::InsertBrother, QKeySequence(Qt::CTRL | Qt::Key_B));
    acAddChild
        = action(QStringLiteral("添加为子节点"), TImageList::AddChild, QKeySequence(Qt::CTRL | Qt::Key_S));
    acFind = action(QStringLiteral("查找"), -1, QKeySequence(Qt::CTRL | Qt::Key_F));
    acMoveHistory
        = action(QStringLiteral("搬移记录"), TImageList::Category, QKeySequence(Qt::CTRL | Qt::Key_H));
    acExit = action(QStringLiteral("退出"), TImageList::Exit, QKeySequence());
    acExit->setToolTip(QString()); // it has no hint
}

void TfmMainUi::CreateMenus(QMainWindow* window)
{
    miBaseInfo = window->menuBar()->addMenu(QStringLiteral("基本信息"));
    miOperation = window->menuBar()->addMenu(QStringLiteral("操作"));
    miOperation->addAction(acCut);
    miOperation->addSeparator();
    miOperation->addAction(acInsertBrother);
    miOperation->addAction(acAddChild);
    miOperation->addSeparator();
    miOperation->addAction(acFind);
    miOperation->addAction(acMoveHistory);
    miOperation->setToolTipsVisible(true); // 搬移记录 says why it is disabled
    miOperation->addSeparator();
    miOperation->addAction(acExit);

    // The popup menu reuses the three editing actions of 操作 rather than copies, so their enabled
    // state and shortcuts are shared.
    pmEdit = new QMenu(window);
    pmEdit->addAction(acCut); // pmiCut
    pmEdit->addSeparator();
    pmEdit->addAction(acInsertBrother); // mpiInsertBrother
    pmEdit->addAction(acAddChild); // pmiAddChild
}

void TfmMainUi::CreateToolBar(QMainWindow* window)
{
    tbMain = window->addToolBar(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setIconSize(QSize(16, 16));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Hiding the toggle action keeps the toolbar from being switched off through the main window's
    // context menu.
    tbMain->toggleViewAction()->setVisible(false);
    auto button = [this](QAction* action) {
        tbMain->addAction(action);
        // The toolbar creates a QToolButton for each action; a fixed 91×35 pixels gives every
        // button the same size with its text under the icon.
        auto* b = qobject_cast<QToolButton*>(tbMain->widgetForAction(action));
        b->setAutoRaise(true);
        b->setFixedSize(91, 35);
        return b;
    };
    btnCut = button(acCut);
    btnInsertBrother = button(acInsertBrother);
    btnAddChild = button(acAddChild);
    tbMain->addSeparator(); // TBSpt
    TBExit = button(acExit);
}

// Panels of at least 137, 50 and 50 pixels; a panel grows with its text and the last one takes
// what is left, so "搬移工作正在进行 ..." is never cut off.
void TfmMainUi::CreateStatusBar(QMainWindow* window)
{
    sbMain = window->statusBar();
    sbMain->setSizeGripEnabled(false);
    const int widths[] = { 137, 50, 50 };
    for (int i = 0; i < 3; ++i) {
        sbMainPanels[i] = new QLabel;
        sbMainPanels[i]->setMinimumWidth(widths[i]);
        sbMainPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sbMain->addWidget(sbMainPanels[i], i == 2 ? 1 : 0);
    }
}

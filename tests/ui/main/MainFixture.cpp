/*
 * Drives a real main window against a test server for UI tests and screenshot programs. Start must
 * come first. It starts the server, copies the demo Movedata.cfg with the requested text edits and
 * makes that copy the system config, then writes the client's server config. It then logs the data
 * module on, opens the account set's SQLite file and shows the window, waiting for its first
 * activation to log on. After that the helpers act as a user would: they walk the tree by
 * backslash-separated captions, click grid rows numbered from 1, and press Ctrl shortcuts.
 */
#include "tests/ui/main/MainFixture.h"

#include "base/Exception.h"
#include "config/TSysConfig.h"
#include "controls/TSupGrids.h"
#include "ui/main/TBaseInfoTree.h"
#include "ui/main/TBaseInfoTreeModel.h"

#include <QFile>
#include <QMenu>
#include <QTest>

namespace {

const QString AccountSet = QStringLiteral("ZT001");

QPoint RowPoint(TSupGrids* grid, int row)
{
    // Grid row 1, as used by GridRow and GridId, is model row 0. Scrolling first keeps the centre
    // point inside the viewport.
    const QModelIndex index = grid->model()->index(row - 1, 0);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

} // namespace

MainFixture::MainFixture() = default;

MainFixture::Options MainFixture::ClassCutsRefused()
{
    Options options;
    // Each pair replaces text in the copied config; Start fails if the first text is absent.
    options.configEdits = { { "BaseInfoMoveNodeProcedureSupportNotLeafNode=Y",
        "BaseInfoMoveNodeProcedureSupportNotLeafNode=N" } };
    return options;
}

MainFixture::~MainFixture()
{
    // Reset explicitly so the window goes before the data module; the server config name is then
    // cleared.
    FWindow.reset();
    FDm.reset();
    TdmMain::SetServerConfigFileName(QString());
}

bool MainFixture::Start(const Options& options, QString* error)
{
    if (!FDir.isValid() || !FServer.start({}, error, options.goods))
        return false;
    // prepareData gets the server's data folder after the server starts and before any log-on.
    if (options.prepareData && !options.prepareData(FServer.dataDir(), error))
        return false;
    QFile demo(QStringLiteral(NS_DEMO_DIR "/Movedata.cfg"));
    if (!demo.open(QIODevice::ReadOnly)) {
        *error = demo.errorString();
        return false;
    }
    QByteArray cfg = demo.readAll();
    for (const auto& [from, to] : options.configEdits) {
        if (!cfg.contains(from)) {
            *error = QStringLiteral("the demo Movedata.cfg holds no %1").arg(QString::fromLatin1(from));
            return false;
        }
        // Replaces every occurrence, not just the first.
        cfg.replace(from, to);
    }
    QFile copy(FDir.filePath(QStringLiteral("Movedata.cfg")));
    // A short write counts as a failure.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(cfg) != cfg.size()) {
        *error = copy.errorString();
        return false;
    }
    // Closed before the name is handed on, so the contents are flushed before anything reads them.
    copy.close();
    SetSysConfigFileName(copy.fileName());
    WriteServerConfig();
    FMessages = std::make_unique<ScriptedMessages>();
    FDm = std::make_unique<TdmMain>();
    if (!LogOnDataModule(error))
        return false;
    // Opened only after CheckAccountSetDB has passed; the file is the account set name plus ".db"
    // in the server's data folder.
    FDb = std::make_unique<AccountSetFile>(FServer.dataDir() + u'/' + AccountSet + QStringLiteral(".db"));

    bool loggedOn = false;
    // The window's log-on function here only records that it was called, since LogOnDataModule
    // already opened the connection.
    FWindow = std::make_unique<TfmMain>([&loggedOn] { return loggedOn = true; });
    FWindow->show();
    FWindow->activateWindow(); // no window manager does it under Xvfb
    if (!QTest::qWaitForWindowActive(FWindow.get())) {
        *error = QStringLiteral("the main window was never activated");
        return false;
    }
    if (!QTest::qWaitFor([&loggedOn] { return loggedOn; }, 5000)) {
        *error = QStringLiteral("the first activation did not log on");
        return false;
    }
    // From here on the tester checks every change of the tree model and reports failures through
    // QtTest.
    if (options.testTreeModel)
        FTreeTester = std::make_unique<QAbstractItemModelTester>(
            FWindow->tvBaseInfoItems, QAbstractItemModelTester::FailureReportingMode::QtTest);
    return true;
}

void MainFixture::WriteServerConfig()
{
    const QString path = FDir.filePath(QStringLiteral("CONFIG.CFG"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(FServer.clientConfig());
    file.close();
    TdmMain::SetServerConfigFileName(path);
}

// What the log-on leaves behind: an open connection and the account set checked.
bool MainFixture::LogOnDataModule(QString* error)
{
    try {
        // Closing first lets repeated calls, as after RestartServer, reconnect to the current
        // host.
        FDm->cnNet->Close();
        FDm->cnNet->SetHost(FServer.host());
        FDm->FServerName = FServer.host();
        FDm->cnNet->Open();
        FDm->CheckAccountSetDB(AccountSet);
    } catch (const Exception& e) {
        *error = e.message();
        return false;
    }
    return true;
}

bool MainFixture::RestartServer(QString* error, bool logOnAgain)
{
    if (!FServer.restart({}, error))
        return false;
    // Rewritten because the client config comes from the restarted server.
    WriteServerConfig();
    return !logOnAgain || LogOnDataModule(error);
}

QStringList MainFixture::TakeMessages()
{
    QStringList texts;
    // FMessagesTaken counts the texts already returned, so each call returns only newer ones: with
    // 3 shown the first call returns 3, and after one more the next call returns 1.
    for (; FMessagesTaken < FMessages->shown.size(); ++FMessagesTaken)
        texts.append(FMessages->shown[FMessagesTaken].text);
    return texts;
}

void MainFixture::ChooseCategory(int index)
{
    FWindow->miBaseInfo->actions().at(index)->trigger();
}

TTreeNode* MainFixture::Node(const QString& path) const
{
    const TBaseInfoTreeModel* tree = FWindow->tvBaseInfoItems;
    TTreeNode* node = nullptr;
    // Captions are matched level by level from the roots; the first match wins on duplicate
    // captions, and any missing segment gives nullptr.
    for (const QString& caption : path.split(u'\\')) {
        const int count = node ? node->Count() : tree->RootCount();
        TTreeNode* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            TTreeNode* candidate = node ? node->Item(i) : tree->Root(i);
            if (candidate->Text() == caption)
                next = candidate;
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

void MainFixture::ClickNode(TTreeNode* node)
{
    TBaseInfoTree* tree = FWindow->tvBaseInfo;
    const QModelIndex index = FWindow->tvBaseInfoItems->IndexOf(node);
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

TTreeNode* MainFixture::ShowPath(const QString& path)
{
    const QStringList parts = path.split(u'\\');
    TTreeNode* node = nullptr;
    // Each prefix is looked up after its parent has been clicked; the clicks already made stay
    // done if a later level is missing.
    for (int depth = 1; depth <= parts.size(); ++depth) {
        node = Node(parts.mid(0, depth).join(u'\\'));
        if (!node)
            return nullptr;
        ClickNode(node);
    }
    return node;
}

int MainFixture::GridRow(const QString& id) const
{
    const TSupGrids* grid = FWindow->gBaseInfo;
    // The id sits in the second-to-last column; -1 when no row from 1 on holds it.
    for (int row = 1; row < grid->RowCount(); ++row) {
        if (grid->Cells(grid->ColCount() - 2, row) == id)
            return row;
    }
    return -1;
}

QString MainFixture::GridId(int row) const
{
    const TSupGrids* grid = FWindow->gBaseInfo;
    return grid->Cells(grid->ColCount() - 2, row);
}

void MainFixture::ClickRow(int row, bool ctrl)
{
    TSupGrids* grid = FWindow->gBaseInfo;
    grid->setFocus();
    const QPoint at = RowPoint(grid, row);
    // Ctrl is held as a key around the click as well as passed as the click's modifier.
    if (ctrl)
        QTest::keyPress(grid, Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
    if (ctrl)
        QTest::keyRelease(grid, Qt::Key_Control);
}

void MainFixture::ShiftClickRow(int row)
{
    TSupGrids* grid = FWindow->gBaseInfo;
    // No focus call here: the anchor and focus come from an earlier ClickRow, as in ClickRow then
    // ShiftClickRow.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(grid, row));
}

void MainFixture::PressShortcut(QWidget* widget, Qt::Key key)
{
    widget->setFocus();
    // Updating actions after the focus change lets their enabled state match the focused widget
    // before the shortcut arrives.
    FWindow->UpdateActions();
    QTest::keyClick(widget, key, Qt::ControlModifier);
}

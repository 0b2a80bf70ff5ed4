/*
 * A dialog where the user names an application server, connects, picks an account set from a grid
 * and has a backup folder checked before accepting. FormCreate fills the edits from settings and
 * shrinks the window to its top panel. btnConnClick connects, lists the account sets and grows the
 * window back to FFullHeight. btnSelectClick checks the chosen database and the backup folder,
 * stores both in settings and accepts. An event filter on the two edits tints them while they have
 * the focus and turns Enter in the server box into a move to the next control.
 */
#include "ui/login/TfmLogin.h"

#include "base/EventGuard.h"
#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/MessagePresenter.h"
#include "common/BusyGuards.h"
#include "config/TktIni.h"
#include "controls/TSupGrids.h"
#include "data/AppServerLogOn.h"
#include "data/BackupFolder.h"
#include "data/TdmMain.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace NS = NodeShiftSettings;

namespace {

const QString HintText = QStringLiteral("（注意！基本信息搬移前请退出所有Ledgerine应用软件，搬移后再进入）");
const QColor EditFocusColor(0, 255, 255);
constexpr int MinGridRows = 7; // the header and six data rows

// Calls the named method on the application server through the main data module's connection and
// returns its result.
QVariant CallAppServer(const QString& name, QVariantList args)
{
    return dmMain()->cnNet->AppServer()->Call(name, args);
}

} // namespace

TfmLogin::TfmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // The components must exist before SetTabOrder and FormCreate, which work on the widgets this
    // call creates.
    CreateComponents();
    SetTabOrder();
    Guarded([this] { FormCreate(); });
}

TfmLogin::~TfmLogin() = default;

void TfmLogin::FormCreate()
{
    lbHint->setText(HintText);
    FitLabels();

    // Centres the dialog on the primary screen: on a 1920-wide screen at left 0, a 400-wide dialog
    // goes to x = 760. With no primary screen it stays where Qt put it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    // Qt sizes the client area; the frame is the window manager's. The top edge stays put.
    FFullHeight = height();
    setFixedHeight(pTop->height());

    edServerName->installEventFilter(this); // EditEnter, EditExit, EditKeyPress
    edBackupDir->installEventFilter(this); // EditEnter, EditExit

    edServerName->setText(KtIni()->ReadString(NS::Section, NS::ServerName, NS::DefaultServerName));
    // A stored backup folder wins; OfferedBackupFolder is only the fallback when none was stored.
    edBackupDir->setText(KtIni()->ReadString(NS::Section, NS::BackupDir, OfferedBackupFolder()));

    gProfile->SortEnabled = false;
    edServerName->setFocus();
}

bool TfmLogin::eventFilter(QObject* watched, QEvent* event)
{
    // Only the server and backup edits are handled here; any other watched object goes straight to
    // the base filter.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || (edit != edServerName && edit != edBackupDir))
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        Guarded([&] { EditEnter(edit); });
        break;
    case QEvent::FocusOut: {
        // Another window (a message box) taking the focus is no leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Guarded([&] { EditExit(edit); });
        break;
    }
    case QEvent::KeyPress: {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys with no text, such as arrows, never reach EditKeyPress.
        if (edit == edServerName && !text.isEmpty()) {
            QChar key = text.front();
            Guarded([&] { EditKeyPress(edit, key); });
            // EditKeyPress clears key for Enter, so a null key means the press was used up, and
            // returning true keeps it from the edit.
            if (key.isNull())
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmLogin::keyPressEvent(QKeyEvent* event)
{
    // Enter clicks the button that has the focus, as on the platform; elsewhere it does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focus widget may be null or not a button, in which case Enter is dropped.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmLogin::EditEnter(QLineEdit* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, EditFocusColor);
    edit->setPalette(palette);
}

void TfmLogin::EditExit(QLineEdit* edit)
{
    // An empty palette gives the edit back its default colours, undoing EditEnter's tint.
    edit->setPalette(QPalette());
}

void TfmLogin::EditKeyPress(QLineEdit*, QChar& key)
{
    if (key != QChar(u'\r'))
        return;
    // Clearing key tells eventFilter to swallow the press.
    key = QChar();
    focusNextPrevChild(true); // as Tab would
    // Qt draws the focus frame only after a real Tab key; without it the next Enter that cancels
    // the dialog would come as a surprise.
    setAttribute(Qt::WA_KeyboardFocusChange);
    focusWidget()->update();
}

void TfmLogin::btnConnClick()
{
    // The trimmed name is written back, so the name stored in settings has no surrounding spaces.
    edServerName->setText(Trim(edServerName->text()));
    if (edServerName->text().isEmpty()) {
        edServerName->setFocus();
        return;
    }
    bool listed = false;
    {
        // Focus is read before the button is disabled, since disabling moves the focus away.
        const bool hadFocus = btnConn->hasFocus();
        const BusyGuard wait = WaitCursorGuard();
        btnConn->setEnabled(false);
        // The scope guard re-enables the button on every way out of this block, exceptions
        // included. It gives the focus back only when no list was loaded, because a loaded list
        // sends the focus to the grid.
        const auto restore = qScopeGuard([&] {
            btnConn->setEnabled(true);
            if (hadFocus && !listed)
                btnConn->setFocus(); // disabling it moved the focus on
        });
        if (ConnectAppServer()) {
            KtIni()->WriteString(NS::Section, NS::ServerName, edServerName->text());
            try {
                LoadAccountSets();
                listed = true;
            } catch (const EAbort&) {
            } catch (const Exception& e) {
                ShowError(e.message());
            }
        }
    }
    if (!listed)
        return;
    if (height() < FFullHeight)
        setFixedHeight(FFullHeight);
    gProfile->setFocus();
}

bool TfmLogin::ConnectAppServer()
{
    TdmMain* dm = dmMain();
    TSocketConnection* cn = dm->cnNet;
    // A live connection that has logged on is reused. A live one without a log-on only logs on
    // again, and a closed one is opened first.
    if (cn->Connected() && FLoggedOn)
        return true;
    if (!cn->Connected())
        OpenConnection();
    FLoggedOn = LogOnToAppServer(*cn);
    return FLoggedOn;
}

void TfmLogin::OpenConnection()
{
    edServerName->setText(Trim(edServerName->text()));
    OpenAppServerConnection(*dmMain(), edServerName->text());
}

void TfmLogin::LoadAccountSets()
{
    QStringList lines;
    FetchAccountSets(lines);
    ClearAccountSetGrid();
    // One row per account set plus the header, never fewer than MinGridRows: 3 sets give 7 rows,
    // 10 sets give 11.
    gProfile->SetRowCount(std::max<int>(lines.size() + 1, MinGridRows));
    const QString stored = KtIni()->ReadString(NS::Section, NS::DatabaseName, QString());
    int chosen = -1;
    for (int i = 1; i <= lines.size(); ++i) {
        const QString& line = lines[i - 1];
        // Each line is "DBNAME=FULLNAME". With no '=', split is -1, so the database name is empty
        // and mid(0) puts the whole line in the full-name column.
        const qsizetype split = line.indexOf(u'=');
        const QString dbName = split < 0 ? QString() : line.left(split);
        // Column 0 numbers the row, column 1 holds the full name, and column 2 holds the database
        // name that GetSelectedDatabaseName reads.
        gProfile->SetCells(0, i, QString::number(i));
        gProfile->SetCells(2, i, dbName);
        gProfile->SetCells(1, i, line.mid(split + 1));
        // The row whose name matches the stored database name by SameText is preselected; if
        // several match, the last one wins.
        if (SameText(dbName, stored))
            chosen = i;
    }
    if (chosen > 0)
        gProfile->SetRow(chosen);
}

void TfmLogin::FetchAccountSets(QStringList& list)
{
    CallAppServer(QStringLiteral("GetZt"), { 0, QString() });
    TClientDataSet accountSets;
    accountSets.SetRemoteServer(dmMain()->FRemoteServer);
    accountSets.SetProviderName(QStringLiteral("pv_sp_Open"));
    accountSets.SetFilter(QString());
    accountSets.Params().clear();
    accountSets.Open();
    // Each record yields both fields trimmed and joined by '=', the form LoadAccountSets splits
    // again.
    for (accountSets.First(); !accountSets.Eof(); accountSets.Next()) {
        list.append(Trim(accountSets.FieldByName(QStringLiteral("DBNAME")).AsString()) + u'='
            + Trim(accountSets.FieldByName(QStringLiteral("FULLNAME")).AsString()));
    }
    accountSets.Close();
}

void TfmLogin::ClearAccountSetGrid()
{
    // Starts at row 1 so the header keeps its titles, and blanks all three columns of each data
    // row before the refill.
    for (int row = 1; row < gProfile->RowCount(); ++row) {
        for (int col = 0; col <= 2; ++col)
            gProfile->SetCells(col, row, QString());
    }
}

QString TfmLogin::GetSelectedDatabaseName() const
{
    // Column 2 of the current row; padding rows and the header-free blank rows give an empty name.
    return gProfile->Cells(2, gProfile->Row());
}

void TfmLogin::gProfileDblClick()
{
    btnSelectClick();
}

void TfmLogin::gProfileKeyPress(QChar& key)
{
    // Enter in the grid selects the way a double click does, and the cleared key marks the press
    // as used.
    if (key != QChar(u'\r'))
        return;
    key = QChar();
    btnSelectClick();
}

void TfmLogin::btnSelectClick()
{
    const QString dbName = GetSelectedDatabaseName();
    if (dbName.isEmpty()) {
        gProfile->setFocus();
        return;
    }
    try {
        // EAbort goes on to the caller. Other exceptions show their message and leave the dialog
        // open with the focus on the grid.
        dmMain()->CheckAccountSetDB(dbName);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowError(e.message());
        gProfile->setFocus();
        return;
    }
    // The database name is stored before the folder check, so it is kept even when the folder is
    // then rejected.
    KtIni()->WriteString(NS::Section, NS::DatabaseName, dbName);

    const QString folder = Trim(edBackupDir->text());
    edBackupDir->setText(folder);
    // An empty or missing folder shows an error and stays in the dialog. A system-drive folder
    // asks first: yes returns the focus to the edit for a change, no goes on with that folder.
    switch (const BackupFolderVerdict verdict = CheckBackupFolder(folder)) {
    case BackupFolderVerdict::Empty:
    case BackupFolderVerdict::Missing:
        ShowKindMessage(BackupFolderText(verdict), QStringLiteral("错误"), 2);
        return;
    case BackupFolderVerdict::SystemDrive:
        if (AskYesNo(QStringLiteral("警告"), BackupFolderText(verdict))) {
            edBackupDir->setFocus();
            return;
        }
        break;
    case BackupFolderVerdict::Ok:
        break;
    }
    // Reached only for a folder that passed the check or was kept after the system-drive warning.
    KtIni()->WriteString(NS::Section, NS::BackupDir, folder);
    accept();
}

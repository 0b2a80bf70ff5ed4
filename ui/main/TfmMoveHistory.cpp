/*
 * Runs the 搬移记录 dialog over a TMoveHistory. Query() turns the category and date controls into a
 * filter and resets the batch model with a loader that fetches pages through it. Choosing a batch
 * resets the row model with a loader for that batch's records, and UpdateButtons() then follows
 * the selection. An undo goes through preview, confirmation, the undo itself, a requery and the
 * Undone signal; an export loads every row and writes a header plus one line per record with
 * CsvFile. Slots run through Guarded, and the models report errors through ShowError.
 */
#include "ui/main/TfmMoveHistory.h"

#include "base/CsvFile.h"
#include "base/EventGuard.h"
#include "base/Helpers.h"
#include "common/CjkFont.h"
#include "data/TMoveHistory.h"
#include "ui/main/TMoveBatchModel.h"
#include "ui/main/TMoveBatchRowModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>

namespace {
// At most this many blocked records are listed by BlockedText; when there are more, an ellipsis
// line follows them.
constexpr int BlockedShown = 10;
const QDate NoLimit(2000, 1, 1); // the date edits' minimum, shown as 不限

// A view over a paged model that loads the next page when it scrolls to the end.
template <typename Model> QTableView* NewTable(Model* model)
{
    auto* view = new QTableView;
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    QScrollBar* bar = view->verticalScrollBar();
    // The model is the connection's context, so the handler goes away with it; reaching the bottom
    // of the scroll range asks the model for its next page, e.g. value 400 of maximum 400 calls
    // LoadMore().
    QObject::connect(bar, &QScrollBar::valueChanged, model, [model, bar](int value) {
        if (value == bar->maximum())
            Guarded([model] { model->LoadMore(); });
    });
    return view;
}

// The date starts at the minimum, and a QDateEdit at its minimum shows the special value text, so
// a new edit reads 不限.
QDateEdit* NewDateEdit()
{
    auto* edit = new QDateEdit;
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(NoLimit);
    edit->setSpecialValueText(QStringLiteral("不限"));
    edit->setDate(NoLimit);
    return edit;
}

// Maps 不限 to a null QDate, so the filter carries no bound on that side; any other date passes
// through unchanged.
QDate Limit(const QDateEdit* edit)
{
    return edit->date() == NoLimit ? QDate() : edit->date();
}
}

TfmMoveHistory::TfmMoveHistory(TMoveHistory& history, QWidget* parent)
    : QDialog(parent)
    , FHistory(history)
{
    AskCsvFileName = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("导出搬移记录"), suggested, QStringLiteral("CSV 文件 (*.csv)"));
    };
    // SetupUi must come first: the models, the tables' selection models and the buttons wired
    // below are all created there.
    SetupUi();
    auto showError = [](const QString& message) { ShowError(message); };
    FBatches->onError = showError;
    FRows->onError = showError;
    connect(btnQuery, &QPushButton::clicked, this, [this] { Guarded([this] { Query(); }); });
    connect(tvBatches->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { Guarded([this] { ShowSelectedRows(); }); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { Guarded([this] { UndoSelected(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { Guarded([this] { ExportRows(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // The dialog opens with a query over all categories and no date limits, since the controls
    // still hold their defaults.
    Guarded([this] { Query(); });
}

TfmMoveHistory::~TfmMoveHistory() = default;

void TfmMoveHistory::SetupUi()
{
    setWindowTitle(QStringLiteral("搬移记录"));
    setFont(CjkFont());
    resize(960, 640);

    cbCategory = new QComboBox;
    cbCategory->addItem(QStringLiteral("全部类别"), QString());
    for (const auto& [caption, table] : TMoveHistory::Categories())
        cbCategory->addItem(caption, table);
    edFrom = NewDateEdit();
    edTo = NewDateEdit();
    btnQuery = new QPushButton(QStringLiteral("查询"));
    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("类别：")));
    filter->addWidget(cbCategory);
    filter->addSpacing(12);
    filter->addWidget(new QLabel(QStringLiteral("日期从：")));
    filter->addWidget(edFrom);
    filter->addWidget(new QLabel(QStringLiteral("到：")));
    filter->addWidget(edTo);
    filter->addWidget(btnQuery);
    filter->addStretch(1);

    FBatches = new TMoveBatchModel(this);
    FRows = new TMoveBatchRowModel(this);
    tvBatches = NewTable(FBatches);
    tvRows = NewTable(FRows);
    const int batchWidths[] = { 50, 140, 110, 70, 300, 50 };
    for (int i = 0; i < int(std::size(batchWidths)); ++i)
        tvBatches->setColumnWidth(i, batchWidths[i]);
    const int rowWidths[] = { 140, 260, 160, 160 };
    for (int i = 0; i < int(std::size(rowWidths)); ++i)
        tvRows->setColumnWidth(i, rowWidths[i]);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(tvBatches);
    splitter->addWidget(tvRows);
    splitter->setChildrenCollapsible(false);

    lbStatus = new QLabel;
    btnUndo = new QPushButton(QStringLiteral("撤销搬移"));
    btnExport = new QPushButton(QStringLiteral("导出CSV"));
    btnClose = new QPushButton(QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbStatus, 1);
    buttons->addWidget(btnUndo);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
}

void TfmMoveHistory::Query()
{
    // The loader captures the filter by value, so later edits to the controls do not affect
    // further pages until the next Query().
    const TMoveBatchFilter filter { cbCategory->currentData().toString(), Limit(edFrom), Limit(edTo) };
    FBatches->Reset(
        [this, filter](int offset, int limit) { return FHistory.Batches(filter, offset, limit); });
    // Selecting row 0 reaches ShowSelectedRows through currentRowChanged; with no batches it is
    // called directly, so the row list, buttons and status text still refresh.
    if (FBatches->rowCount() > 0)
        SelectBatch(0);
    else
        ShowSelectedRows();
}

void TfmMoveHistory::SelectBatch(int row)
{
    tvBatches->setCurrentIndex(FBatches->index(row, 0));
}

void TfmMoveHistory::ShowSelectedRows()
{
    const TMoveBatch* batch = SelectedBatch();
    if (batch) {
        // Only the id is captured, so the loader keeps no pointer into the batch model's rows.
        const qint64 id = batch->Id;
        FRows->Reset([this, id](int offset, int limit) { return FHistory.Rows(id, offset, limit); });
    } else {
        FRows->Reset({});
    }
    UpdateButtons();
}

void TfmMoveHistory::UpdateButtons()
{
    const TMoveBatch* batch = SelectedBatch();
    // Undo needs a batch that no later batch has undone and that moved at least one record; export
    // needs rows loaded for the selected batch.
    btnUndo->setEnabled(batch && batch->UndoneBy == 0 && batch->Moved > 0);
    btnExport->setEnabled(FRows->rowCount() > 0);
    lbStatus->setText(batch ? QStringLiteral("第 %1 批：%2 条记录").arg(batch->Id).arg(batch->Moved)
                            : QStringLiteral("没有符合条件的搬移记录"));
}

const TMoveBatch* TfmMoveHistory::SelectedBatch() const
{
    const int row = tvBatches->currentIndex().row();
    return row >= 0 && row < FBatches->rowCount() ? &FBatches->Rows()[row] : nullptr;
}

void TfmMoveHistory::UndoSelected()
{
    const TMoveBatch* selected = SelectedBatch();
    if (!selected)
        return;
    // A copy, because Id and TableName are still read after Query() has rebuilt the batch list.
    const TMoveBatch batch = *selected;
    const TUndoReport preview = FHistory.PreviewUndo(batch.Id);
    // If the preview finds any record that can no longer go back, the user is told why and is
    // never asked to confirm.
    if (preview.Blocked > 0) {
        ShowInfo(BlockedText(batch, preview));
        return;
    }
    if (!AskYesNo(QStringLiteral("撤销搬移"),
            QStringLiteral("第 %1 批共搬移 %2 条记录，全部可以搬回原位置。\r确认撤销这批搬移吗？")
                .arg(batch.Id)
                .arg(preview.Total)))
        return;
    const TUndoReport done = FHistory.Undo(batch.Id);
    if (done.UndoBatchId == 0) { // moved by someone else since the preview
        ShowInfo(BlockedText(batch, done));
        return;
    }
    // Taken before Query(), which reselects a batch and resets FRows, after which the undone
    // batch's rows are no longer there.
    const QStringList touched = TouchedParents();
    Query();
    emit Undone(batch.TableName, touched);
    ShowInfo(QStringLiteral("已撤销第 %1 批搬移：%2 条记录已搬回原位置（本次撤销记为第 %3 批）。")
                 .arg(batch.Id)
                 .arg(done.Total)
                 .arg(done.UndoBatchId));
}

QString TfmMoveHistory::BlockedText(const TMoveBatch& batch, const TUndoReport& report) const
{
    QHash<QString, QString> names;
    // Maps each loaded record's id to its code and name; a blocked id that is not among the loaded
    // rows is shown as the bare id.
    for (const TMoveBatchRow& row : FRows->Rows())
        names.insert(
            row.Id, TMoveBatchRowModel::Text(row, TMoveBatchRowModel::Code) + QStringLiteral(" ") + row.Name);
    QString text = QStringLiteral("第 %1 批共 %2 条记录，其中 %3 条已不能搬回原位置，撤销没有执行：")
                       .arg(batch.Id)
                       .arg(report.Total)
                       .arg(report.Blocked);
    // Bounded by both the reported list and BlockedShown: with Blocked 14 and 14 listed rows, ten
    // lines are written, then the ellipsis.
    for (int i = 0; i < report.BlockedRows.size() && i < BlockedShown; ++i) {
        const TUndoBlockedRow& row = report.BlockedRows[i];
        text += QStringLiteral("\r　%1：%2").arg(names.value(row.Id, row.Id), row.Reason);
    }
    if (report.Blocked > BlockedShown)
        text += QStringLiteral("\r　……");
    return text;
}

QStringList TfmMoveHistory::TouchedParents() const
{
    // Only loaded rows are known, so a batch with pages still unloaded yields an empty list
    // instead of a partial one.
    if (FRows->HasMore())
        return {};
    QStringList ids;
    for (const TMoveBatchRow& row : FRows->Rows())
        ids << row.OldParId << row.NewParId;
    // Each record adds its old and new parent; three records moved from A to B give A, B, A, B, A,
    // B, which leaves A, B.
    ids.removeDuplicates();
    return ids;
}

void TfmMoveHistory::ExportRows()
{
    const TMoveBatch* batch = SelectedBatch();
    if (!batch)
        return;
    const QString fileName = AskCsvFileName(QStringLiteral("搬移记录-第%1批.csv").arg(batch->Id));
    if (fileName.isEmpty())
        return;
    // Loads the remaining pages so that records not yet scrolled into view are exported too; the
    // row count below then covers them all.
    FRows->LoadAll();
    // The first line holds the column headers, then one line per record with each column's
    // displayed text.
    QList<QStringList> table { FRows->Headers() };
    for (int r = 0; r < FRows->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < FRows->columnCount(); ++c)
            cells << FRows->CellText(r, c);
        table << cells;
    }
    QString error;
    if (!CsvFile::Write(fileName, table, &error)) {
        ShowError(error);
        return;
    }
    ShowInfo(QStringLiteral("已将 %1 条记录导出到“%2”。").arg(FRows->rowCount()).arg(fileName));
}

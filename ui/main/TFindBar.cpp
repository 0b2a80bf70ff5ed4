/*
 * Builds the find bar's widgets and runs record searches within one category. SetCategory must
 * come first, because it sets the table and field names that searches use. Find reads the widgets
 * and passes the fields, text and match mode to Run. Run queries through TRecordFinder under a
 * wait cursor, fills the found-records model and writes the count. Run also remembers the request,
 * so Refresh can repeat it after records move. Enter in the list and a double click both emit
 * OnReveal.
 */
#include "ui/main/TFindBar.h"

#include "base/EventGuard.h"
#include "base/Helpers.h"
#include "common/BusyGuards.h"
#include "data/TdmMain.h"
#include "ui/main/TFoundRecordsModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>

TFindBar::TFindBar(QWidget* parent)
    : QWidget(parent)
    , FFound(new TFoundRecordsModel(this))
{
    edFind = new QLineEdit;
    edFind->setPlaceholderText(QStringLiteral("要查找的内容"));
    cbFindField = new QComboBox;
    cbFindMatch = new QComboBox;
    cbFindMatch->addItems({ QStringLiteral("包含"), QStringLiteral("开头是") });
    btnFind = new QPushButton(QStringLiteral("查找"));
    btnClose = new QToolButton;
    btnClose->setText(QStringLiteral("×"));
    btnClose->setToolTip(QStringLiteral("关闭查找（Esc）"));
    btnClose->setAutoRaise(true);
    lbFindCount = new QLabel;

    lvFound = new QTableView;
    lvFound->setModel(FFound);
    lvFound->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFound->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFound->verticalHeader()->setDefaultSectionSize(20);
    lvFound->horizontalHeader()->setStretchLastSection(true);
    // The filter lets the bar catch Enter in the list before the table uses the key itself.
    lvFound->installEventFilter(this);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(new QLabel(QStringLiteral("查找：")));
    line->addWidget(edFind, 1);
    line->addWidget(cbFindField);
    line->addWidget(cbFindMatch);
    line->addWidget(btnFind);
    line->addWidget(lbFindCount);
    line->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(line);
    layout->addWidget(lvFound, 1);

    connect(edFind, &QLineEdit::returnPressed, this, [this] { Guarded([this] { Find(); }); });
    connect(btnFind, &QPushButton::clicked, this, [this] { Guarded([this] { Find(); }); });
    connect(btnClose, &QToolButton::clicked, this, &TFindBar::OnClose);
    connect(lvFound, &QTableView::doubleClicked, this, &TFindBar::OnReveal);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With this context, Esc works while focus is in any child of the bar (text, combos, list) but
    // not elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TFindBar::OnClose);
}

void TFindBar::SetCategory(
    const QString& tableName, const QStringList& headers, const QStringList& fieldNames)
{
    FTableName = tableName;
    FFieldNames = fieldNames;
    // Forgetting the last search stops Refresh from rerunning the previous category's search with
    // that category's field names.
    FLast.reset();
    FFound->SetHeaders(headers);
    cbFindField->clear();
    // Item 0 stands for all columns, so combo index i > 0 means FFieldNames[i - 1]; Find depends
    // on this offset.
    cbFindField->addItem(QStringLiteral("全部列"));
    cbFindField->addItems(headers);
    lbFindCount->clear();
}

void TFindBar::Open()
{
    show();
    edFind->setFocus();
    edFind->selectAll();
}

void TFindBar::Find()
{
    const QString text = edFind->text();
    if (text.isEmpty()) {
        lbFindCount->setText(QStringLiteral("请输入要查找的内容"));
        return;
    }
    const int field = cbFindField->currentIndex();
    // For example, with headers A, B, C the combo reads 全部列, A, B, C. Index 2 gives {
    // FFieldNames[1] }, while index 0, or -1 when nothing is selected, gives every field.
    const QStringList fields = field <= 0 ? FFieldNames : QStringList { FFieldNames.value(field - 1) };
    Run(fields, text,
        cbFindMatch->currentIndex() == 1 ? TFindSql::Match::StartsWith : TFindSql::Match::Contains);
    // Focus moves to the first result so that Enter reveals it at once.
    if (FFound->Count() > 0) {
        lvFound->setFocus();
        lvFound->setCurrentIndex(FFound->index(0, 0));
    }
}

void TFindBar::Refresh()
{
    if (FLast)
        Run(FLast->fieldNames, FLast->text, FLast->match);
}

void TFindBar::Run(const QStringList& fieldNames, const QString& text, TFindSql::Match match)
{
    // Before SetCategory, or with no fields, nothing is searched and FLast keeps its earlier
    // value.
    if (FTableName.isEmpty() || fieldNames.isEmpty())
        return;
    // The search is remembered before the query runs, so Refresh can repeat it even if the finder
    // throws.
    FLast = LastSearch { fieldNames, text, match };
    TFindResult result;
    {
        // The guard is scoped to the query alone, so the normal cursor is back before the model
        // resets.
        const BusyGuard wait = WaitCursorGuard();
        result = TRecordFinder(dmMain(), FTableName).Find(fieldNames, text, match);
    }
    // The size is taken before the records move into the model. Total can exceed it: Total 1200
    // with 500 rows returned reads 找到 1200 条记录，列出前 500 条.
    const qsizetype shown = result.Records.size();
    FFound->SetRecords(std::move(result.Records));
    if (shown == 0)
        lbFindCount->setText(QStringLiteral("没有找到符合条件的记录"));
    else if (result.Total > shown)
        lbFindCount->setText(QStringLiteral("找到 %1 条记录，列出前 %2 条").arg(result.Total).arg(shown));
    else
        lbFindCount->setText(QStringLiteral("找到 %1 条记录").arg(shown));
}

const TFoundRecord* TFindBar::CurrentRecord() const
{
    const QModelIndex current = lvFound->currentIndex();
    // The pointer points into the model's list and stays valid only until the next SetRecords or
    // SetHeaders.
    return current.isValid() ? &FFound->Record(current.row()) : nullptr;
}

QList<TFoundRecord> TFindBar::SelectedRecords() const
{
    QList<int> rows;
    for (const QModelIndex& index : lvFound->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows comes in selection order; sorting the rows gives list order instead.
    std::sort(rows.begin(), rows.end());
    QList<TFoundRecord> records;
    for (const int row : rows)
        records.append(FFound->Record(row));
    return records;
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvFound && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true keeps the table from also moving its current row on Enter.
            emit OnReveal();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

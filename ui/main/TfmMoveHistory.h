#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TMoveBatchModel;
class TMoveBatchRowModel;
class TMoveHistory;
struct TMoveBatch;
struct TUndoReport;

// 搬移记录: the batches of moves of the current account set (filtered by category and date),
// the records of the selected batch, its undo (preview, confirmation, outcome) and the export of
// its records to CSV. Lists load a page at a time as they scroll.
class TfmMoveHistory : public QDialog {
    Q_OBJECT

public:
    TfmMoveHistory(TMoveHistory& history, QWidget* parent = nullptr);
    ~TfmMoveHistory() override;

    // Asks where to save the CSV (suggested name given); empty cancels. A file dialog by default.
    std::function<QString(const QString& suggested)> AskCsvFileName;

    QComboBox* cbCategory;
    QDateEdit* edFrom;
    QDateEdit* edTo;
    QPushButton* btnQuery;
    QTableView* tvBatches;
    QTableView* tvRows;
    QLabel* lbStatus;
    QPushButton* btnUndo;
    QPushButton* btnExport;
    QPushButton* btnClose;
    TMoveBatchModel* FBatches;
    TMoveBatchRowModel* FRows;

    void Query();
    void SelectBatch(int row);
    void UndoSelected();
    void ExportRows();

signals:
    // After an undo: the category's table and the parents the records left and returned to (empty
    // when not all rows were loaded: then everything may have changed).
    void Undone(const QString& tableName, const QStringList& touchedParentIds);

private:
    void SetupUi();
    void ShowSelectedRows();
    void UpdateButtons();
    const TMoveBatch* SelectedBatch() const;
    QString BlockedText(const TMoveBatch& batch, const TUndoReport& report) const;
    QStringList TouchedParents() const;

    TMoveHistory& FHistory;
};

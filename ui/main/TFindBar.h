#pragma once

#include "data/TRecordFinder.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TFoundRecordsModel;

// The find bar of the main window: a text, the column to match (or all of them), contains or
// starts with, and the list of found records with their class paths and the count. Enter in the
// text searches; Enter or a double click on a found record asks the window to reveal it; Esc asks
// it to close the bar.
class TFindBar : public QWidget {
    Q_OBJECT

public:
    explicit TFindBar(QWidget* parent = nullptr);

    // The category searched from now on; clears the results.
    void SetCategory(const QString& tableName, const QStringList& headers, const QStringList& fieldNames);
    // Shows the bar with the text selected for typing.
    void Open();
    // Searches with what the bar holds. Failures abort after their message.
    void Find();
    // Runs the last search again (the records may have moved); nothing when there was none.
    void Refresh();

    TFoundRecordsModel* Found() const { return FFound; }
    // The found record under the cursor of the list, or null.
    const TFoundRecord* CurrentRecord() const;
    // The selected found records, in list order.
    QList<TFoundRecord> SelectedRecords() const;

    QLineEdit* edFind;
    QComboBox* cbFindField;
    QComboBox* cbFindMatch;
    QPushButton* btnFind;
    QToolButton* btnClose;
    QLabel* lbFindCount;
    QTableView* lvFound;

signals:
    void OnReveal();
    void OnClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run(const QStringList& fieldNames, const QString& text, TFindSql::Match match);

    TFoundRecordsModel* FFound;
    QString FTableName;
    QStringList FFieldNames;
    struct LastSearch {
        QStringList fieldNames;
        QString text;
        TFindSql::Match match;
    };
    std::optional<LastSearch> FLast;
};

#pragma once

#include "controls/TGridSource.h"

#include <QList>
#include <memory>

class TRecordStore;

// The records of a query as the main window's grid shows them: column 0 the record's number,
// then a field (or nothing) per column. The store is shared, so it lives as long as the grid
// shows it, whatever the dataset opens next.
class TRecordGridSource final : public TGridSource {
public:
    static constexpr int RecordNumber = -1;
    static constexpr int NoField = -2;

    // columns[c] is the field shown in grid column c, RecordNumber or NoField.
    TRecordGridSource(std::shared_ptr<const TRecordStore> store, QList<int> columns);

    int RowCount() const override;
    QStringView Text(int col, int row, QString& scratch) const override;

private:
    std::shared_ptr<const TRecordStore> FStore;
    QList<int> FColumns;
};

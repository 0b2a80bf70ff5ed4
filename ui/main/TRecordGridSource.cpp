/*
 * Maps each grid column to a store field. Computed text is written into the caller's scratch
 * string, and a view of that string is returned.
 */
#include "ui/main/TRecordGridSource.h"

#include "data/TRecordStore.h"

TRecordGridSource::TRecordGridSource(std::shared_ptr<const TRecordStore> store, QList<int> columns)
    : FStore(std::move(store))
    , FColumns(std::move(columns))
{
}

int TRecordGridSource::RowCount() const
{
    return FStore->RowCount();
}

QStringView TRecordGridSource::Text(int col, int row, QString& scratch) const
{
    // A column past the list counts as NoField and shows empty.
    const int field = FColumns.value(col, NoField);
    if (field == RecordNumber) {
        // Numbers start at 1, so row 0 shows "1".
        scratch = QString::number(row + 1);
        return scratch;
    }
    return field == NoField ? QStringView() : FStore->TextView(row, field, scratch);
}

#pragma once

#include <QString>
#include <QStringView>

// Texts a string grid reads for its data rows instead of holding copies of them: a grid bound to
// a source keeps a row number per row, however many columns the rows have.
class TGridSource {
public:
    virtual ~TGridSource() = default;

    virtual int RowCount() const = 0;
    // The text of column col (grid numbering) in source row row (from 0); a text the source does
    // not hold as such is made in scratch.
    virtual QStringView Text(int col, int row, QString& scratch) const = 0;
};

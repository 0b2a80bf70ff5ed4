#pragma once

#include "data/TMoveHistory.h"
#include "ui/main/TPagedModel.h"

// The moved records of one batch, in move order, a page at a time.
class TMoveBatchRowModel : public TPagedModel<TMoveBatchRow> {
public:
    enum Column { Code, Name, OldParent, NewParent, Level };

    explicit TMoveBatchRowModel(QObject* parent = nullptr);

    static QString Text(const TMoveBatchRow& row, int column);
};

#pragma once

#include "data/TMoveHistory.h"
#include "ui/main/TPagedModel.h"

// The batches of the history window, newest first, a page at a time.
class TMoveBatchModel : public TPagedModel<TMoveBatch> {
public:
    enum Column { Id, Time, Workstation, Category, Destination, Moved, State };

    explicit TMoveBatchModel(QObject* parent = nullptr);

    static QString Text(const TMoveBatch& batch, int column);
};

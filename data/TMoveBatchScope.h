#pragma once

#include <QString>

class TMoveHistory;

// Opens a batch of the move history for the moves made while it lives and closes it on every way
// out, the abandoned paste included. Neither end ever raises: without a batch the moves are made
// and journalled just the same.
class TMoveBatchScope {
public:
    TMoveBatchScope(TMoveHistory& history, const QString& tableName, const QString& destination, int count);
    ~TMoveBatchScope();
    TMoveBatchScope(const TMoveBatchScope&) = delete;
    TMoveBatchScope& operator=(const TMoveBatchScope&) = delete;

private:
    TMoveHistory& FHistory;
};

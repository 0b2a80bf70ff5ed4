/*
 * Ties a move-history batch to a scope: the constructor opens it under the table's category
 * caption, and the destructor closes it.
 */
#include "data/TMoveBatchScope.h"

#include "data/TMoveHistory.h"

TMoveBatchScope::TMoveBatchScope(
    TMoveHistory& history, const QString& tableName, const QString& destination, int count)
    : FHistory(history)
{
    FHistory.BeginBatch(tableName, TMoveHistory::CategoryCaption(tableName), destination, count);
}

TMoveBatchScope::~TMoveBatchScope()
{
    FHistory.EndBatch();
}

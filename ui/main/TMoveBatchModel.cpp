/*
 * Gives TPagedModel the batch table's seven headers, Text as the cell function and
 * TMoveHistory::BatchPage as the page size. The rows come from whatever loader is later passed to
 * Reset.
 */
#include "ui/main/TMoveBatchModel.h"

#include <QDateTime>

TMoveBatchModel::TMoveBatchModel(QObject* parent)
    : TPagedModel<TMoveBatch>(
        { QStringLiteral("批号"), QStringLiteral("时间"), QStringLiteral("工作站"), QStringLiteral("类别"),
            QStringLiteral("目的位置"), QStringLiteral("条数"), QStringLiteral("状态") },
        &TMoveBatchModel::Text, TMoveHistory::BatchPage, parent)
{
}

QString TMoveBatchModel::Text(const TMoveBatch& b, int column)
{
    switch (column) {
    case Id:
        return QString::number(b.Id);
    case Time: {
        // A time that does not parse as ISO with milliseconds is shown as stored; one that parses
        // is shown to the second.
        const QDateTime time = QDateTime::fromString(b.Time, Qt::ISODateWithMs);
        return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : b.Time;
    }
    case Workstation:
        return b.Workstation.isEmpty() ? b.Address : b.Workstation;
    case Category:
        return b.Category.isEmpty() ? b.TableName : b.Category;
    case Destination:
        return b.Destination;
    case Moved:
        return QString::number(b.Moved);
    case State:
        // Being undone takes precedence over being an undo itself; 0 means no such batch.
        if (b.UndoneBy != 0)
            return QStringLiteral("已由第 %1 批撤销").arg(b.UndoneBy);
        return b.UndoOf != 0 ? QStringLiteral("撤销第 %1 批").arg(b.UndoOf) : QString();
    }
    return QString();
}

#include "ui/main/TMoveBatchRowModel.h"

TMoveBatchRowModel::TMoveBatchRowModel(QObject* parent)
    : TPagedModel<TMoveBatchRow>({ QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("原上级"),
                                     QStringLiteral("新上级"), QStringLiteral("级数") },
        &TMoveBatchRowModel::Text, TMoveHistory::RowPage, parent)
{
}

// Where a record or parent has no name (a table without one, or deleted since), its id stands in.
QString TMoveBatchRowModel::Text(const TMoveBatchRow& r, int column)
{
    switch (column) {
    case Code:
        return r.Code.isEmpty() ? r.Id : r.Code;
    case Name:
        return r.Name;
    case OldParent:
        return r.OldParName.isEmpty() ? r.OldParId : r.OldParName;
    case NewParent:
        return r.NewParName.isEmpty() ? r.NewParId : r.NewParName;
    case Level:
        return r.OldLevel == r.NewLevel ? QString::number(r.NewLevel)
                                        : QStringLiteral("%1→%2").arg(r.OldLevel).arg(r.NewLevel);
    }
    return QString();
}

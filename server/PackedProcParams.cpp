/*
 * Converts a procedure's parameters between the wire's list of entries and ProcParams. unpack
 * reads only each entry's name and value, and pack marks every parameter as an output so the
 * client gets all values back.
 */
#include "server/PackedProcParams.h"

#include "wire/PackedParamEntry.h"

using PackedParamEntry::Items;

bool PackedProcParams::unpack(const QVariant& packed, ProcParams* params, QString* error)
{
    params->clear();
    // An invalid variant stands for a call without parameters, matching what pack sends for an
    // empty list.
    if (!packed.isValid())
        return true;
    if (packed.typeId() != QMetaType::QVariantList) {
        *error = QStringLiteral("存储过程的参数必须为空或参数的列表");
        return false;
    }
    const QVariantList list = packed.toList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariant& item = list[i];
        const QVariantList fields = item.toList();
        // Each entry must be a list of exactly Items fields starting with the name as a string;
        // only the name and the value that follows are kept.
        if (item.typeId() != QMetaType::QVariantList || fields.size() != Items
            || fields[0].typeId() != QMetaType::QString) {
            *error
                = QStringLiteral("存储过程的第 %1 个参数不是以参数名开头的 %2 项列表").arg(i + 1).arg(Items);
            return false;
        }
        params->append({ fields[0].toString(), fields[1] });
    }
    return true;
}

QVariant PackedProcParams::pack(const ProcParams& params)
{
    // No parameters are sent as an invalid variant, not an empty list.
    if (params.isEmpty())
        return {};
    QVariantList packed;
    packed.reserve(params.size());
    for (const ProcParam& p : params)
        packed.append(PackedParamEntry::Make(p.name, p.value, PackedParamEntry::ptOutput));
    return packed;
}

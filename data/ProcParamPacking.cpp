/*
 * Converts stored-procedure parameters between two forms: parallel name and value lists on one
 * side, and the packed variant list the server exchanges on the other. PackProcParams builds a
 * list of PackedParamEntry items, and UnpackProcParams reads such a list back into TGParams.
 */
#include "data/ProcParamPacking.h"

#include "base/Exception.h"
#include "wire/PackedParamEntry.h"

QVariant PackProcParams(const QStringList& names, const QVariantList& values)
{
    if (names.size() != values.size())
        throw Exception(QStringLiteral("存储过程参数的名称与取值个数不一致（%1 / %2）")
                            .arg(names.size())
                            .arg(values.size()));
    // An empty list, or one whose first name trims to "@@", packs to a null variant, so no
    // parameters are sent.
    if (names.isEmpty() || names.first().trimmed() == u"@@")
        return {};
    QVariantList packed;
    packed.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        packed.append(PackedParamEntry::Make(names[i], values[i], PackedParamEntry::ptUnknown));
    return packed;
}

void UnpackProcParams(const QVariant& packed, TGParams& params)
{
    if (packed.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant& item : packed.toList()) {
        const QVariantList fields = item.toList();
        // Items that are not lists of at least a name and a value are skipped, and each unpacked
        // kind is 0.
        if (item.typeId() == QMetaType::QVariantList && fields.size() >= 2)
            params.append({ fields[0].toString(), fields[1], 0 });
    }
}

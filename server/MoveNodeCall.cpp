/*
 * Checks a client's call of the move procedure and turns its parameters into one Move for whatever
 * mover the back end passes in. The name is checked first, then the four text parameters, then the
 * level; the first problem found ends the call with *error. After any outcome other than Failed,
 * the output @szNewID is written back into the caller's own parameter list.
 */
#include "server/MoveNodeCall.h"

#include "server/MoveNodeProcedure.h"

#include <QStringList>

namespace {
// Names match ignoring letter case, so "@SZDBNAME" finds "@szDBName"; the first match wins.
const ProcParam* findParam(const ProcParams& params, const QString& name)
{
    for (const ProcParam& p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Overwrites the first parameter of that name, or appends one when the client did not send it.
void setParam(ProcParams& params, const QString& name, const QVariant& value)
{
    for (ProcParam& p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    params.append(ProcParam { name, value });
}

QString missingParam(const QString& procedure, const QString& param)
{
    return QStringLiteral("过程或函数 '%1' 需要参数 '%2'，但未提供该参数。").arg(procedure, param);
}

bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}
}

bool MoveNodeCall::run(
    const QString& procName, ProcParams& params, int* result, QString* error, const Mover& mover)
{
    const qsizetype semicolon = procName.indexOf(QLatin1Char(';'));
    const QString base = procName.left(semicolon).trimmed();
    // With no semicolon, left(-1) yields the whole name; any number other than 1, as in ";2", is
    // refused like an unknown name.
    const bool numberOne = semicolon < 0 || procName.mid(semicolon + 1).trimmed() == QLatin1String("1");
    if (!numberOne || base.compare(QLatin1String(MoveNodeProcedure::Name), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("找不到存储过程 '%1'。").arg(procName);
        return false;
    }
    const QString procedure = QLatin1String(MoveNodeProcedure::Name);
    QStringList texts;
    for (const char* name : { "@szDBName", "@szOldId", "@szOldParId", "@szNewParid" }) {
        const ProcParam* p = findParam(params, QLatin1String(name));
        if (!p || p->value.isNull()) {
            *error = missingParam(procedure, QLatin1String(name));
            return false;
        }
        texts.append(p->value.toString());
    }
    const QString levelName = QStringLiteral("@NewLeveal");
    const ProcParam* level = findParam(params, levelName);
    if (!level || level->value.isNull()) {
        *error = missingParam(procedure, levelName);
        return false;
    }
    // Integer variants are taken as they are; anything else is parsed as text, so "7" gives 7
    // while 7.5 fails the parse and is refused.
    bool isNumber = isInteger(level->value);
    const qlonglong newLevel
        = isNumber ? level->value.toLongLong() : level->value.toString().toLongLong(&isNumber);
    if (!isNumber || newLevel < 0 || newLevel > 1000000) {
        *error = QStringLiteral("参数 '%1' 的值“%2”不是有效的级数").arg(levelName, level->value.toString());
        return false;
    }
    QString newId;
    const int code = mover(Move { texts[0], texts[1], texts[2], texts[3], int(newLevel) }, &newId, error);
    // Refusals such as Cycle still return true: the client gets the negative code as the result,
    // and @szNewID is empty unless the mover set it.
    if (code == MoveNodeProcedure::Failed)
        return false;
    setParam(params, QStringLiteral("@szNewID"), newId);
    *result = code;
    return true;
}

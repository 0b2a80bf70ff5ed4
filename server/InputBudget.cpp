/*
 * A mutex-guarded byte counter: take() subtracts all or nothing, and give() adds back with no
 * upper limit checked.
 */
#include "server/InputBudget.h"

InputBudget::InputBudget(qint64 bytes)
    : available(bytes)
{
}

bool InputBudget::take(qint64 bytes)
{
    const QMutexLocker lock(&mutex);
    if (bytes > available)
        return false;
    available -= bytes;
    return true;
}

void InputBudget::give(qint64 bytes)
{
    const QMutexLocker lock(&mutex);
    available += bytes;
}

qint64 InputBudget::left() const
{
    const QMutexLocker lock(&mutex);
    return available;
}

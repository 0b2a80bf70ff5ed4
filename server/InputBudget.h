#pragma once

#include <QMutex>

// The bytes that all sessions together may hold of frames they have not finished receiving, beyond
// the small share each session keeps without asking. Shared by every session thread.
class InputBudget {
public:
    explicit InputBudget(qint64 bytes);

    // false when fewer than bytes are left; then nothing is taken.
    bool take(qint64 bytes);
    void give(qint64 bytes);
    qint64 left() const;

private:
    mutable QMutex mutex;
    qint64 available;
};

#include "server/QueryDeadline.h"

#include <sqlite3.h>

namespace {
// Virtual machine instructions between two looks at the clock: well under a millisecond of work.
constexpr int InstructionsPerCheck = 10000;
// How often the client's socket is asked whether it is still there.
constexpr std::chrono::milliseconds LookInterval { 100 };
}

void QueryDeadline::install(sqlite3* db)
{
    sqlite3_progress_handler(db, InstructionsPerCheck, check, this);
}

void QueryDeadline::arm(std::chrono::milliseconds queryLimit, ClientGone gone)
{
    limit = queryLimit;
    clientGone = std::move(gone);
    spent = {};
    stopped = Stop::None;
}

void QueryDeadline::enter()
{
    enteredAt = Clock::now();
    lastLook = enteredAt;
    stepping = true;
}

void QueryDeadline::leave()
{
    spent += Clock::now() - enteredAt;
    stepping = false;
}

int QueryDeadline::check(void* self)
{
    auto* deadline = static_cast<QueryDeadline*>(self);
    return deadline->overdue(Clock::now()) ? 1 : 0; // non-zero interrupts the statement
}

bool QueryDeadline::overdue(Clock::time_point now)
{
    if (!stepping)
        return false;
    if (stopped != Stop::None)
        return true;
    if (spent + (now - enteredAt) > limit)
        stopped = Stop::TimeUp;
    else if (clientGone && now - lastLook >= LookInterval) {
        lastLook = now;
        if (clientGone())
            stopped = Stop::ClientGone;
    }
    return stopped != Stop::None;
}

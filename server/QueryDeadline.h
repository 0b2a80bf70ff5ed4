#pragma once

#include <chrono>
#include <functional>

struct sqlite3;

// Stops the running statement of one query connection when its query has spent its time inside
// SQLite, or when its client has gone away. Installed as the connection's progress handler; the
// time counts only while a step runs, so a client that reads a large result slowly is not cut off.
class QueryDeadline {
public:
    using Clock = std::chrono::steady_clock;
    using ClientGone = std::function<bool()>;
    enum class Stop { None, TimeUp, ClientGone };

    static constexpr std::chrono::milliseconds DefaultLimit { 30000 };

    void install(sqlite3* db);
    // A new query: the whole limit again. clientGone may be empty (nobody to watch).
    void arm(std::chrono::milliseconds limit, ClientGone clientGone);
    // Around every step of the query's statement.
    void enter();
    void leave();
    Stop stop() const { return stopped; }

private:
    static int check(void* self);
    bool overdue(Clock::time_point now);

    std::chrono::milliseconds limit = DefaultLimit;
    ClientGone clientGone;
    Clock::duration spent {};
    Clock::time_point enteredAt;
    Clock::time_point lastLook;
    Stop stopped = Stop::None;
    bool stepping = false; // SQLite runs statements of its own too, when it reads the schema
};

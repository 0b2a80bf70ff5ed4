#pragma once

#include "server/ClientInfo.h"
#include "server/SqliteStatement.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

struct sqlite3;

// The stored procedure that moves one base-information record (with everything below it) to a new
// parent, in one transaction, journalled. Keeps its prepared statements per table.
class MoveNodeProcedure {
public:
    // The name the demo Movedata.cfg gives as BaseInfoMoveNodeProcedure.
    static constexpr const char* Name = "P_BaseInfo_MoveNode";

    enum Code {
        Moved = 0,
        NotBaseInfoTable = -1,
        RecordMissing = -2,
        ParentChanged = -3, // the record's parent is no longer the given old parent
        NewParentMissing = -4,
        Cycle = -5, // the new parent is the record itself or lies below it
        LevelBeyondLimit = -6, // the record or something below it would sink beyond the category's limit
        LevelMismatch = -7, // the given new level is not the new parent's level + 1
        RootNode = -8, // a root has no parent to move from
        LevelChanged = -9, // the record is no longer at the level the caller expects (undo only)
        Failed = 1 // SQLite failed; *error says why
    };

    explicit MoveNodeProcedure(sqlite3* db);
    ~MoveNodeProcedure();
    MoveNodeProcedure(const MoveNodeProcedure&) = delete;
    MoveNodeProcedure& operator=(const MoveNodeProcedure&) = delete;

    // One move of a record, as the caller asks it; the journal row carries batchId (0: none).
    struct Step {
        QString table, id, oldParId, newParId;
        int newLevel = 0;
        int expectedLevel = -1; // >= 0: the record must be at this level now
        qint64 batchId = 0;
    };

    // The move in a transaction of its own.
    int move(const Step& step, QString* newId, const ClientInfo& client, QString* error);
    // The move inside the caller's transaction: every check, the change and its journal row.
    int moveWithin(const Step& step, const ClientInfo& client, QString* error);
    // Runs work in one write transaction; commits when it returns Moved and keep is true, rolls
    // back otherwise. Failed comes with *error.
    int transaction(const std::function<int(QString* error)>& work, bool keep, QString* error);

private:
    struct TableStatements;
    TableStatements* statementsFor(const QString& table, QString* error);
    int moveInTransaction(TableStatements& t, const Step& step, const ClientInfo& client, QString* error);

    sqlite3* db;
    SqliteStatement findTable, begin, commit, rollback, journal;
    std::map<QString, std::unique_ptr<TableStatements>> perTable;
};

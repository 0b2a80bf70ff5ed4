#pragma once

#include "server/ClientInfo.h"
#include "server/MoveHistory.h"
#include "server/ProcParam.h"
#include "server/QueryCursor.h"
#include "server/QueryDeadline.h"

#include <QString>
#include <memory>

// One session's connection to one account set, whatever holds it. Not shared between threads.
class AccountSet {
public:
    virtual ~AccountSet() = default;

    virtual QString dbName() const = 0;

    // Exactly one read-only statement, stopped after limit (or, where the back end can tell, as
    // soon as clientGone says so). Refused: nullptr and *error.
    virtual std::unique_ptr<QueryCursor> query(const QString& sql, QString* error,
        std::chrono::milliseconds limit = QueryDeadline::DefaultLimit,
        QueryDeadline::ClientGone clientGone = {})
        = 0;

    // ExecSP: procName is "name;1" (or "name"; letter case ignored); an unknown name or a missing
    // parameter is an error. On true, *result is the procedure's return code and params hold the
    // output values ("@szNewID" filled). false: a failure to report as an error reply with *error.
    virtual bool execProcedure(
        const QString& procName, ProcParams& params, const ClientInfo& client, int* result, QString* error)
        = 0;

    // BackupDatabase: 0 made, -1 a backup of that name exists, 1 failed with *error (an unwritable
    // backup folder gives a text containing "无法打开备份设备"; an unsafe name is refused).
    virtual int backup(const QString& backupName, QString* error) = 0;

    virtual MoveHistory& history() = 0;
};

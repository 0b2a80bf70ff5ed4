#pragma once

#include "server/AccountSet.h"
#include "server/PgQuery.h"

#include <memory>

class PgConnection;
class PgMoveHistory;

// One session's connections to one PostgreSQL account set: a writer (moves, backups) as the
// configured user, a reader as the role that may only read.
class PgAccountSet : public AccountSet {
public:
    // The role every account set grants reading to; the reader connection logs on as it.
    static constexpr const char* ReaderRole = "nodeshift_reader";

    // conninfo: the server; database: the account set's database. nullptr and *error.
    static std::unique_ptr<PgAccountSet> open(const QString& dbName, const QString& conninfo,
        const QString& database, const QString& backupDir, QString* error);
    ~PgAccountSet() override;

    QString dbName() const override { return name; }
    std::unique_ptr<QueryCursor> query(const QString& sql, QString* error, std::chrono::milliseconds limit,
        QueryDeadline::ClientGone clientGone) override;
    bool execProcedure(const QString& procName, ProcParams& params, const ClientInfo& client, int* result,
        QString* error) override;
    int backup(const QString& backupName, QString* error) override;
    MoveHistory& history() override;

private:
    PgAccountSet() = default;
    int move(const QString& table, const QString& id, const QString& oldParId, const QString& newParId,
        int newLevel, const ClientInfo& client, QString* error);

    QString name;
    QString database;
    QString backupFolder;
    std::unique_ptr<PgConnection> writer;
    std::shared_ptr<PgQuery::Reader> reader;
    std::unique_ptr<PgMoveHistory> moveHistory;
};

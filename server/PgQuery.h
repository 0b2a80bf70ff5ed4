#pragma once

#include "server/QueryCursor.h"
#include "server/QueryDeadline.h"

#include <QHash>
#include <memory>

class PgConnection;

// One statement on an account set's reader connection (a role that may only read), inside a
// read-only transaction with a statement timeout, its rows fetched one at a time; cancelled as
// soon as clientGone says so. Only one query runs on a connection: a new one ends the one before.
class PgQuery : public QueryCursor {
public:
    struct Reader {
        std::unique_ptr<PgConnection> connection;
        QHash<QString, QString> spellings; // lower-case name → the account set's spelling
        PgQuery* active = nullptr;
    };

    // Refused or failed: nullptr and *error.
    static std::unique_ptr<PgQuery> start(std::shared_ptr<Reader> reader, const QString& sql, int timeoutMs,
        QueryDeadline::ClientGone clientGone, QString* error);
    ~PgQuery() override;

    QStringList fieldNames() const override { return names; }
    bool next(QVariantList& row, QString* error) override;

private:
    explicit PgQuery(std::shared_ptr<Reader> reader);
    void finish();
    std::shared_ptr<struct pg_result> awaitResult();
    // Why the statement was stopped (its client left, its time ran out); empty when it was not.
    QString stopText(pg_result* result) const;

    std::shared_ptr<Reader> reader;
    QStringList names;
    QList<unsigned> types;
    std::shared_ptr<struct pg_result> pending; // the first row, fetched to learn the columns
    QueryDeadline::ClientGone clientGone;
    bool clientLeft = false;
    bool done = false;
};

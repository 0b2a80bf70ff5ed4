#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway PostgreSQL cluster for one test process: initdb into a temporary folder, listening
// only on a Unix socket in that folder, stopped and removed at the end. Runs as the user postgres
// when the test runs as root, since PostgreSQL refuses root.
class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // false and *error when PostgreSQL is missing or does not start. Without durable, commits are
    // not flushed to disk (fsync off): faster, and all a test needs.
    bool start(QString* error, bool durable = false);
    // A connection string for database (the catalogue by default).
    QString conninfo(const QString& database = QStringLiteral("nodeshift")) const;

private:
    bool run(const QString& program, const QStringList& args, QString* error) const;
    QTemporaryDir root;
    QString user;
    bool started = false;
};

#pragma once

#include "server/AccountSetSource.h"

// Account sets on a PostgreSQL server: the connection string names the catalogue database, whose
// table accountsets lists each account set's database; backups are written to backupDir.
class PgStore : public AccountSetSource {
public:
    // Fails (nullptr and *error) when the catalogue cannot be read.
    static std::unique_ptr<PgStore> open(const QString& conninfo, const QString& backupDir, QString* error);

    QString backupDir() const override { return backups; }
    QList<AccountSetEntry> catalogue(QString* error) const override;
    std::unique_ptr<AccountSet> openSet(const QString& dbName, QString* error) const override;

private:
    PgStore(const QString& conninfo, const QString& backupDir);
    QString conninfo;
    QString backups;
};

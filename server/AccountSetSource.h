#pragma once

#include "server/AccountSet.h"
#include "server/AccountSetEntry.h"

#include <QList>
#include <QString>
#include <memory>

// Where the account sets of one bksvr live (SQLite files in a data folder, or databases on a
// PostgreSQL server) and the local backup folder. Holds no session state, so one source serves
// every session.
class AccountSetSource {
public:
    virtual ~AccountSetSource() = default;

    virtual QString backupDir() const = 0;
    // Read afresh on every call, ordered by database name.
    virtual QList<AccountSetEntry> catalogue(QString* error) const = 0;
    // The account set the catalogue names dbName (letter case ignored). nullptr and *error otherwise.
    virtual std::unique_ptr<AccountSet> openSet(const QString& dbName, QString* error) const = 0;
    // After the last session closed, before the server exits.
    virtual void closeDown() const { }

    // The finished backup archive for GetBackUpFileServer (backup name without ".ZIP").
    // Unsafe or unknown names: empty result and *error.
    QString backupFilePath(const QString& backupName, QString* error) const;
};

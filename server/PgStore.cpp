/*
 * Reads the PostgreSQL catalogue of account sets and opens one of them by name. open builds the
 * store and reads the catalogue once, so a server whose catalogue database cannot be reached fails
 * at start. openSet reads the catalogue again on every call and hands the matching entry to
 * PgAccountSet.
 */
#include "server/PgStore.h"

#include "server/PgAccountSet.h"
#include "server/PgConnection.h"
#include "server/ServerLog.h"

PgStore::PgStore(const QString& c, const QString& backupDir)
    : conninfo(c)
    , backups(backupDir)
{
}

std::unique_ptr<PgStore> PgStore::open(const QString& conninfo, const QString& backupDir, QString* error)
{
    std::unique_ptr<PgStore> store(new PgStore(conninfo, backupDir));
    QString failure;
    store->catalogue(&failure);
    if (!failure.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    return store;
}

// The account set's database name travels in AccountSetEntry::file.
QList<AccountSetEntry> PgStore::catalogue(QString* error) const
{
    QList<AccountSetEntry> entries;
    QString failure;
    auto master = PgConnection::open(conninfo, QString(), QString(), &failure);
    PgConnection::Result r;
    if (master)
        r = master->query(
            QStringLiteral("SELECT dbname, fullname, databasename FROM accountsets ORDER BY dbname"));
    // The real cause goes only to the log, and the caller gets the fixed text; r.error is read
    // only when the connection opened, failure otherwise.
    if (!master || !r.ok) {
        ServerLog::write(QStringLiteral("catalogue: %1").arg(master ? r.error : failure));
        *error = QStringLiteral("无法读取账套目录，详情见后台服务器日志");
        return entries;
    }
    for (int i = 0; i < r.rows(); ++i)
        entries.append(AccountSetEntry { r.text(i, 0), r.text(i, 1), r.text(i, 2) });
    return entries;
}

std::unique_ptr<AccountSet> PgStore::openSet(const QString& dbName, QString* error) const
{
    QString failure;
    const QList<AccountSetEntry> entries = catalogue(&failure);
    if (!failure.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    // The match ignores case, but PgAccountSet receives the catalogue's own spelling of dbName,
    // not the caller's.
    for (const AccountSetEntry& entry : entries)
        if (entry.dbName.compare(dbName, Qt::CaseInsensitive) == 0)
            return PgAccountSet::open(entry.dbName, conninfo, entry.file, backups, error);
    *error = QStringLiteral("数据库“%1”不存在").arg(dbName);
    return nullptr;
}

/*
 * Reads the account-set catalogue from master.db in the data folder and turns its rows into file
 * paths or open AccountSetDb objects. Every catalogue() call opens a fresh read-only connection,
 * so open, openAccountSet and closeDown each see the catalogue as it is at that moment, and the
 * store itself keeps only the folder path. Both openAccountSet and closeDown pass each row through
 * accountSetPath, which accepts only a plain file name that exists in the folder. closeDown walks
 * the catalogue once more to checkpoint each database.
 */
#include "server/AccountSetStore.h"

#include "server/ServerLog.h"
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString CatalogueFile = QStringLiteral("master.db");

// The catalogue may only name files directly inside the data folder.
bool isPlainFileName(const QString& file)
{
    return !file.isEmpty() && file != QLatin1String(".") && file != QLatin1String("..")
        && !file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\'));
}
}

AccountSetStore::AccountSetStore(const QString& dataDir)
    : dir(dataDir)
{
}

std::unique_ptr<AccountSetStore> AccountSetStore::open(const QString& dataDir, QString* error)
{
    const QString folder = QDir(dataDir).absolutePath();
    // Checked first, so a missing catalogue gives this message naming the folder rather than an
    // open error from SQLite.
    if (!QFileInfo(QDir(folder).filePath(CatalogueFile)).isFile()) {
        *error = QStringLiteral("数据目录“%1”中没有账套目录%2")
                     .arg(QDir::toNativeSeparators(folder), CatalogueFile);
        return nullptr;
    }
    std::unique_ptr<AccountSetStore> store(new AccountSetStore(folder));
    QString failure;
    // One full read proves that master.db opens and that its AccountSets table can be queried; the
    // entries are discarded and only the failure text counts.
    store->catalogue(&failure);
    if (!failure.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    return store;
}

QString AccountSetStore::backupDir() const
{
    return QDir(dir).filePath(QStringLiteral("backup"));
}

QList<AccountSetEntry> AccountSetStore::catalogue(QString* error) const
{
    QList<AccountSetEntry> entries;
    auto master
        = SqliteConnection::open(QDir(dir).filePath(CatalogueFile), SqliteConnection::ReadOnly, error);
    if (!master)
        return entries;
    SqliteStatement q(master->handle(),
        QStringLiteral("SELECT DbName, FullName, FileName FROM AccountSets ORDER BY DbName"));
    while (q.step())
        entries.append(AccountSetEntry { q.text(0), q.text(1), q.text(2) });
    // A failed step also ends the loop, so ok() tells a read error from the end of the rows; the
    // entries read before the error are still returned along with *error.
    if (!q.ok())
        *error = QStringLiteral("无法读取账套目录：%1").arg(q.errorText());
    return entries;
}

std::unique_ptr<AccountSetDb> AccountSetStore::openAccountSet(const QString& dbName, QString* error) const
{
    QString failure;
    const QList<AccountSetEntry> entries = catalogue(&failure);
    if (!failure.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    // The first case-insensitive match wins, and the catalogue's own spelling entry.dbName, not
    // the caller's, becomes the set's name.
    for (const AccountSetEntry& entry : entries) {
        if (entry.dbName.compare(dbName, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = accountSetPath(entry, error);
        // An empty path means accountSetPath has already written *error.
        return path.isEmpty() ? nullptr : AccountSetDb::open(entry.dbName, path, backupDir(), error);
    }
    *error = QStringLiteral("数据库“%1”不存在").arg(dbName);
    return nullptr;
}

QString AccountSetStore::accountSetPath(const AccountSetEntry& entry, QString* error) const
{
    if (!isPlainFileName(entry.file)) {
        *error = QStringLiteral("账套“%1”的文件名“%2”不合法").arg(entry.dbName, entry.file);
        return {};
    }
    const QString path = QDir(dir).filePath(entry.file);
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("账套“%1”的数据库文件不存在").arg(entry.dbName);
        return {};
    }
    return path;
}

void AccountSetStore::closeDown() const
{
    QString error;
    // A catalogue failure is logged, but the loop still runs over whatever entries were read.
    const QList<AccountSetEntry> entries = catalogue(&error);
    if (!error.isEmpty())
        ServerLog::write(QStringLiteral("cannot checkpoint the account sets: %1").arg(error));
    for (const AccountSetEntry& entry : entries) {
        const QString path = accountSetPath(entry, &error);
        auto db = path.isEmpty() ? nullptr : SqliteConnection::open(path, SqliteConnection::Existing, &error);
        if (db) {
            SqliteStatement checkpoint(db->handle(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            if (checkpoint.step() && checkpoint.integer(0) == 0)
                continue;
            // A row that reports a block leaves ok() true, so it is logged as busy; otherwise
            // SQLite's own message is used.
            error = checkpoint.ok() ? QStringLiteral("database busy") : checkpoint.errorText();
        }
        // Reached when the path was refused, the open failed or the checkpoint did not finish;
        // error holds the latest reason.
        ServerLog::write(QStringLiteral("cannot checkpoint account set %1: %2").arg(entry.dbName, error));
    }
}

/*
 * Gives each test its own copy of a demo data folder: the demo is built once per process into a
 * static temporary directory, then its files are copied into the instance's own temporary
 * directory, and an `AccountSetStore` is opened on the copy. `dir` is set only when every step
 * succeeded, so `isValid()` reports whether the copy is usable. The helpers then work on that
 * copy, either through the store or through a raw SQLite connection for planting and reading rows:
 * a node's placement, a hash of every table, or a single counted value.
 */
#include "DemoFolder.h"

#include "server/DemoBuilder.h"
#include "server/SqliteStatement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {
// Builds the template with `DemoFolder::Goods` goods on the first call and reuses it afterwards.
// The directory and flag are function statics and live until the process ends. A failed build
// warns and returns an empty path, and because `made` stays false the next call tries to build
// again.
QString demoTemplate()
{
    static QTemporaryDir built;
    static bool made = false;
    const QString path = built.filePath(QStringLiteral("demo"));
    if (!made) {
        QString error;
        made = DemoBuilder::initDemo(path, DemoFolder::Goods, &error);
        if (!made)
            qWarning("demo not built: %s", qPrintable(error));
    }
    return made ? path : QString();
}
}

// Any failure (no template, a file that cannot be copied, a store that will not open) returns with
// `dir` empty, so `isValid()` is false.
DemoFolder::DemoFolder()
{
    const QString source = demoTemplate();
    if (source.isEmpty())
        return;
    const QString target = root.filePath(QStringLiteral("data"));
    // Creates the data directory and its empty backup subdirectory in one call.
    QDir().mkpath(target + QStringLiteral("/backup"));
    // Only plain files at the top of the template are copied, not subdirectories.
    QDirIterator it(source, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!QFile::copy(file, target + QLatin1Char('/') + it.fileName()))
            return;
    }
    QString error;
    storePtr = AccountSetStore::open(target, &error);
    if (storePtr)
        dir = target;
}

QString DemoFolder::accountSetFile(const QString& dbName) const
{
    return dir + QLatin1Char('/') + dbName + QStringLiteral(".db");
}

// Dereferences `storePtr`, so it may be called only on a valid folder. A failed open warns and
// returns null.
std::unique_ptr<AccountSetDb> DemoFolder::open(const QString& dbName)
{
    QString error;
    auto db = storePtr->openAccountSet(dbName, &error);
    if (!db)
        qWarning("cannot open %s: %s", qPrintable(dbName), qPrintable(error));
    return db;
}

std::unique_ptr<SqliteConnection> DemoFolder::raw(const QString& dbName)
{
    QString error;
    return SqliteConnection::open(accountSetFile(dbName), SqliteConnection::Existing, &error);
}

// Returns a default `Node` (level -1, so `exists()` is false) when no row has that id. The table
// name is pasted into the SQL text rather than bound.
DemoFolder::Node DemoFolder::node(const QString& id, const QString& table)
{
    auto db = raw();
    SqliteStatement q(
        db->handle(), QStringLiteral("SELECT ParId, Level, HasChild FROM %1 WHERE TypeId = ?1").arg(table));
    if (!q.bind(1, id).step())
        return {};
    return Node { q.text(0), int(q.integer(1)), int(q.integer(2)) };
}

// Tables are taken in name order and rows ordered by their first two columns, so equal contents
// hash equally whatever the physical row order. Each table name is hashed before its rows.
QByteArray DemoFolder::digest(const QString& dbName)
{
    auto db = raw(dbName);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    SqliteStatement tables(
        db->handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (tables.step()) {
        SqliteStatement rows(
            db->handle(), QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(tables.text(0)));
        hash.addData(tables.text(0).toUtf8());
        while (rows.step())
            for (int i = 0; i < rows.columnCount(); ++i)
                hash.addData(rows.value(i).toString().toUtf8() + (rows.isNull(i) ? "\1" : "\0"));
    }
    return hash.result();
}

// Returns the first column of the first result row as an int, or -1 when the query yields no row.
int DemoFolder::count(const QString& sql, const QString& dbName)
{
    auto db = raw(dbName);
    SqliteStatement q(db->handle(), sql);
    return q.step() ? int(q.integer(0)) : -1;
}

/*
 * Wraps one SQLite file opened read-write. The constructor opens it. Column runs a query and
 * collects the first column of each row as text, and Count and Get are built on Column. Exec runs
 * statements that return no rows. Failures never throw: each one stores SQLite's message in
 * FError, which is only ever overwritten and never cleared, so callers read Error() after a call.
 */
#include "tests/ui/main/AccountSetFile.h"

#include <sqlite3.h>

AccountSetFile::AccountSetFile(const QString& path)
{
    // Without SQLITE_OPEN_CREATE a missing file fails instead of being created; SQLite still hands
    // back a connection on most failures, which is why the message is read from FDb.
    if (sqlite3_open_v2(path.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        FError = QString::fromUtf8(sqlite3_errmsg(FDb));
    // Waits up to 10 seconds for a lock held by another connection instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(FDb, 10000);
}

AccountSetFile::~AccountSetFile()
{
    sqlite3_close(FDb);
}

QStringList AccountSetFile::Column(const QString& sql) const
{
    QStringList values;
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in sql is prepared, because no tail pointer is asked for.
    if (sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        FError = QString::fromUtf8(sqlite3_errmsg(FDb));
        return values;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // A NULL value comes back as a null pointer and is stored as an empty QString.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        values.append(text ? QString::fromUtf8(text) : QString());
    }
    // Rows read before a step error are still returned, with FError set.
    if (rc != SQLITE_DONE)
        FError = QString::fromUtf8(sqlite3_errmsg(FDb));
    sqlite3_finalize(stmt);
    return values;
}

int AccountSetFile::Count(const QString& sql) const
{
    // With no rows or non-numeric text this yields 0; a count(*) query whose row reads "146"
    // yields 146.
    return Column(sql).value(0).toInt();
}

AccountSetFile::Node AccountSetFile::Get(const QString& table, const QString& id) const
{
    // Packs the three columns into one text so Column can fetch them: a row with no ParId, Level 2
    // and HasChild 1 becomes "|2|1", giving parId empty, level 2 and hasChild 1.
    const QStringList row
        = Column(QStringLiteral("SELECT coalesce(ParId, '') || '|' || Level || '|' || HasChild"
                                " FROM %1 WHERE TypeId = '%2'")
                     .arg(table, id));
    // No row for the id gives a Node with exists false.
    if (row.isEmpty())
        return {};
    const QStringList parts = row.first().split(u'|');
    return { true, parts.value(0), parts.value(1).toInt(), parts.value(2).toInt() };
}

void AccountSetFile::Exec(const QString& sql)
{
    char* message = nullptr;
    // sqlite3_exec runs each statement of sql in turn and stops at the first failure; the message
    // it allocates is released with sqlite3_free, which accepts null.
    if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
        FError = QString::fromUtf8(message);
    sqlite3_free(message);
}

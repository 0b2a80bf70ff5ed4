/*
 * Checks account-set databases and prints a verdict line for each set. checkAll opens the store,
 * runs checkDatabase on each catalogued set through report, then lists backup leftovers.
 * checkDatabase runs SQLite's integrity check, looks for registered tables that do not exist, and
 * runs checkTable on each base-information table. checkTable runs one query per invariant through
 * collect and ends with findCycles. Findings build up as text lines, so a failing query becomes
 * one more line instead of stopping the check.
 */
#include "server/HierarchyCheck.h"

#include "server/AccountSetStore.h"
#include "server/BackupLeftovers.h"
#include "server/BaseInfoSchema.h"
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"

#include <QHash>
#include <QSet>

namespace {
// Enough to show what is wrong without burying the verdict under a damaged table's every row.
constexpr int MaxLinesPerFinding = 50;

struct Findings {
    QStringList lines;
    void add(const QString& line) { lines.append(line); }
};

// Runs a query whose rows are problems; describe() turns a row into a line.
template <class Describe>
void collect(SqliteConnection& db, const QString& sql, Findings& findings, Describe describe)
{
    SqliteStatement q(db.handle(), sql);
    int count = 0;
    // Every problem row is counted, but only the first 50 become lines, followed by one line
    // giving how many more there were: 73 bad rows give 50 lines plus one saying 23 more.
    while (q.step())
        if (++count <= MaxLinesPerFinding)
            findings.add(describe(q));
    if (count > MaxLinesPerFinding)
        findings.add(QStringLiteral("……同类问题另有 %1 处").arg(count - MaxLinesPerFinding));
    // A query that fails part way still keeps the lines for the rows it had already stepped
    // through.
    if (!q.ok())
        findings.add(QStringLiteral("检查失败：%1").arg(q.errorText()));
}

// Rows that no walk down from a root reaches either hang below a missing parent (reported as
// such) or lie on a cycle; walk up through the unreached rows to tell which.
void findCycles(SqliteConnection& db, const QString& table, Findings& findings)
{
    const QString t = BaseInfoSchema::quoted(table);
    QHash<QString, QString> unreached;
    // The recursive query walks down from every row without a parent; UNION drops repeated ids.
    // Every row it never reaches is loaded as an id mapped to its parent id.
    SqliteStatement q(db.handle(),
        QStringLiteral("WITH RECURSIVE r(id) AS (SELECT TypeId FROM %1 WHERE ParId IS NULL UNION"
                       " SELECT c.TypeId FROM %1 c JOIN r ON c.ParId = r.id)"
                       " SELECT TypeId, ParId FROM %1 WHERE TypeId NOT IN r")
            .arg(t));
    while (q.step())
        unreached.insert(q.text(0), q.text(1));
    if (!q.ok()) {
        findings.add(QStringLiteral("%1：检查失败：%2").arg(table, q.errorText()));
        return;
    }
    // settled holds ids whose upward walk is finished. A cycle is therefore reported once rather
    // than once per member, and rows hanging below a cycle stop when they reach it.
    QSet<QString> settled;
    int reported = 0;
    for (auto it = unreached.cbegin(); it != unreached.cend(); ++it) {
        QStringList path;
        QSet<QString> onPath;
        QString id = it.key();
        // The walk up stops in three cases: at a parent that is not unreached (a missing parent,
        // already reported by checkTable), at a settled row, or at a row already on this path,
        // which means a cycle.
        while (unreached.contains(id) && !settled.contains(id) && !onPath.contains(id)) {
            onPath.insert(id);
            path.append(id);
            id = unreached.value(id);
        }
        if (onPath.contains(id)) {
            // With A→B, B→C and C→B, the path is A, B, C and the walk comes back to B, so the
            // cycle shown is B → C and A is left out.
            const QStringList cycle = path.mid(path.indexOf(id));
            // Cycles past the 50th are counted but add no line.
            if (++reported <= MaxLinesPerFinding)
                findings.add(QStringLiteral("%1：记录“%2”处于循环引用中（%3）")
                                 .arg(table, id, cycle.join(QStringLiteral(" → "))));
        }
        for (const QString& visited : path)
            settled.insert(visited);
    }
}

void checkTable(SqliteConnection& db, const BaseInfoSchema::Table& table, Findings& findings)
{
    const QString t = BaseInfoSchema::quoted(table.name);
    const QString& name = table.name;
    collect(db,
        QStringLiteral("SELECT c.TypeId, c.ParId FROM %1 c WHERE c.ParId IS NOT NULL"
                       " AND NOT EXISTS (SELECT 1 FROM %1 p WHERE p.TypeId = c.ParId)")
            .arg(t),
        findings, [&](const SqliteStatement& r) {
            return QStringLiteral("%1：记录“%2”的上级“%3”不存在").arg(name, r.text(0), r.text(1));
        });
    // IS NOT also catches a root whose Level is NULL, which <> would let pass.
    collect(db, QStringLiteral("SELECT TypeId, Level FROM %1 WHERE ParId IS NULL AND Level IS NOT 0").arg(t),
        findings, [&](const SqliteStatement& r) {
            return QStringLiteral("%1：根节点“%2”的级数是 %3，应为 0").arg(name, r.text(0), r.text(1));
        });
    // The join skips rows whose parent is missing; those are reported by the first query.
    collect(db,
        QStringLiteral("SELECT c.TypeId, c.Level, p.Level + 1 FROM %1 c JOIN %1 p ON p.TypeId = c.ParId"
                       " WHERE c.Level IS NOT p.Level + 1")
            .arg(t),
        findings, [&](const SqliteStatement& r) {
            return QStringLiteral("%1：记录“%2”的级数是 %3，应为 %4")
                .arg(name, r.text(0), r.text(1), r.text(2));
        });
    // A HasChild that is non-zero counts as set, and NULL counts as 0. The row is reported when
    // that disagrees with whether any row names it as parent.
    collect(db,
        QStringLiteral("SELECT TypeId, HasChild, e FROM (SELECT TypeId, HasChild,"
                       " EXISTS (SELECT 1 FROM %1 c WHERE c.ParId = p.TypeId) AS e FROM %1 p)"
                       " WHERE (ifnull(HasChild, 0) <> 0) <> e")
            .arg(t),
        findings, [&](const SqliteStatement& r) {
            return QStringLiteral("%1：记录“%2”的有下级标志是 %3，但它%4下级")
                .arg(
                    name, r.text(0), r.text(1), r.integer(2) ? QStringLiteral("有") : QStringLiteral("没有"));
        });
    collect(db, QStringLiteral("SELECT TypeId, Level FROM %1 WHERE Level > %2").arg(t).arg(table.maxLevel),
        findings, [&](const SqliteStatement& r) {
            return QStringLiteral("%1：记录“%2”的级数 %3 超过了最多级数 %4")
                .arg(name, r.text(0), r.text(1))
                .arg(table.maxLevel);
        });
    findCycles(db, name, findings);
}
}

QStringList HierarchyCheck::checkDatabase(SqliteConnection& db)
{
    Findings findings;
    // integrity_check returns a single row reading ok for a sound file, otherwise one row per
    // problem.
    SqliteStatement integrity(db.handle(), QStringLiteral("PRAGMA integrity_check"));
    while (integrity.step()) {
        const QString line = integrity.text(0);
        if (line != QLatin1String("ok"))
            findings.add(QStringLiteral("完整性检查：%1").arg(line));
    }
    if (!integrity.ok())
        findings.add(QStringLiteral("完整性检查失败：%1").arg(integrity.errorText()));

    // Lists tables registered in BaseInfoTables that are missing from the schema.
    collect(db,
        QStringLiteral("SELECT TableName FROM BaseInfoTables WHERE TableName NOT IN"
                       " (SELECT name FROM sqlite_master WHERE type = 'table')"),
        findings,
        [](const SqliteStatement& r) { return QStringLiteral("基本信息表“%1”不存在").arg(r.text(0)); });
    QString error;
    const QList<BaseInfoSchema::Table> tables = BaseInfoSchema::tables(db.handle(), &error);
    // A failure to read the table list is reported, and any tables that were read are still
    // checked.
    if (!error.isEmpty())
        findings.add(QStringLiteral("无法读取基本信息表清单：%1").arg(error));
    for (const BaseInfoSchema::Table& table : tables)
        checkTable(db, table, findings);
    return findings.lines;
}

int HierarchyCheck::checkAll(const QString& dataDir, QTextStream& out)
{
    QString error;
    auto store = AccountSetStore::open(dataDir, &error);
    const QList<AccountSetEntry> entries = store ? store->catalogue(&error) : QList<AccountSetEntry>();
    if (!error.isEmpty()) {
        out << error << Qt::endl;
        return 1;
    }
    const bool allPassed = report(
        entries,
        [&store](const AccountSetEntry& entry) {
            // Opening read-write lets SQLite recover the WAL of a server that was killed.
            QString failure;
            const QString path = store->accountSetPath(entry, &failure);
            // A set whose path cannot be resolved or that fails to open counts as one problem,
            // with its failure text.
            auto db = path.isEmpty() ? nullptr
                                     : SqliteConnection::open(path, SqliteConnection::Existing, &failure);
            return db ? checkDatabase(*db) : QStringList { failure };
        },
        out);
    // Harmless to the account sets, and removed when the server starts: reported, not failed.
    for (const QString& file : BackupLeftovers::find(store->backupDir()))
        out << QStringLiteral("备份目录中有中断的备份留下的临时文件：%1（服务器启动时删除）").arg(file)
            << Qt::endl;
    return allPassed ? 0 : 1;
}

bool HierarchyCheck::report(const QList<AccountSetEntry>& entries,
    const std::function<QStringList(const AccountSetEntry&)>& problemsOf, QTextStream& out)
{
    // Keeps going after a failing set so that every set gets its verdict line.
    bool allPassed = true;
    for (const AccountSetEntry& entry : entries) {
        const QStringList problems = problemsOf(entry);
        for (const QString& problem : problems)
            out << entry.dbName << QLatin1Char(' ') << problem << Qt::endl;
        out << entry.dbName << QStringLiteral("（") << entry.fullName << QStringLiteral("）：")
            << (problems.isEmpty() ? QStringLiteral("通过")
                                   : QStringLiteral("发现 %1 个问题").arg(problems.size()))
            << Qt::endl;
        allPassed = allPassed && problems.isEmpty();
    }
    return allPassed;
}

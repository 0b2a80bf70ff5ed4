/*
 * Moves one base-information record under a new parent inside a SQLite write transaction, checking
 * the move first and journalling it afterwards. statementsFor confirms the table through findTable
 * and caches one TableStatements per table name; moveInTransaction runs its checks in a fixed
 * order, then updates the record, shifts its subtree, refreshes both parents' HasChild flags and
 * inserts the journal row. transaction wraps any such work, so callers can run several steps in
 * one transaction or roll a whole batch back on purpose.
 */
#include "server/MoveNodeProcedure.h"

#include "server/BaseInfoSchema.h"

#include <QDateTime>

// Statements for one base-information table; the table's name is spliced in only after
// BaseInfoSchema::find has confirmed it. Recursive walks use UNION, so damaged data that holds a
// cycle cannot make them run forever.
struct MoveNodeProcedure::TableStatements {
    // Every statement is prepared once here and reused for every later move on this table; errors
    // in preparing them are only reported by isValid.
    TableStatements(sqlite3* db, const QString& tableName, int limit)
        : name(tableName)
        , maxLevel(limit)
        , quotedName(BaseInfoSchema::quoted(tableName))
        , record(db, QStringLiteral("SELECT ParId, Level FROM %1 WHERE TypeId = ?1").arg(quotedName))
        , level(db, QStringLiteral("SELECT Level FROM %1 WHERE TypeId = ?1").arg(quotedName))
        , isAncestorOrSelf(db,
              QStringLiteral("WITH RECURSIVE up(id) AS (SELECT ?1 UNION SELECT t.ParId FROM %1 t JOIN up"
                             " ON t.TypeId = up.id WHERE t.ParId IS NOT NULL) SELECT 1 FROM up WHERE id = ?2")
                  .arg(quotedName))
        , subtreeDepth(db,
              QStringLiteral("WITH RECURSIVE sub(id, depth) AS (SELECT TypeId, 1 FROM %1 WHERE ParId = ?1"
                             " UNION SELECT t.TypeId, sub.depth + 1 FROM %1 t JOIN sub ON t.ParId = sub.id"
                             " WHERE sub.depth < 1000) SELECT ifnull(max(depth), 0) FROM sub")
                  .arg(quotedName))
        , setParent(
              db, QStringLiteral("UPDATE %1 SET ParId = ?2, Level = ?3 WHERE TypeId = ?1").arg(quotedName))
        , shiftSubtree(db,
              QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT TypeId FROM %1 WHERE ParId = ?1 UNION"
                             " SELECT t.TypeId FROM %1 t JOIN sub ON t.ParId = sub.id)"
                             " UPDATE %1 SET Level = Level + ?2 WHERE TypeId IN sub")
                  .arg(quotedName))
        // Only a flag that changes is written: an untouched parent's page stays out of the commit.
        , refreshFlag(db,
              QStringLiteral(
                  "UPDATE %1 SET HasChild = NOT ifnull(HasChild, 0) WHERE TypeId = ?1"
                  " AND (ifnull(HasChild, 0) <> 0) <> EXISTS (SELECT 1 FROM %1 c WHERE c.ParId = ?1)")
                  .arg(quotedName))
    {
    }

    // Reports the first statement that failed to prepare; the caller drops the whole set in that
    // case.
    bool isValid(QString* error) const
    {
        for (const SqliteStatement* s :
            { &record, &level, &isAncestorOrSelf, &subtreeDepth, &setParent, &shiftSubtree, &refreshFlag })
            if (!s->isValid()) {
                *error = s->errorText();
                return false;
            }
        return true;
    }

    QString name;
    int maxLevel;
    QString quotedName;
    SqliteStatement record, level, isAncestorOrSelf, subtreeDepth, setParent, shiftSubtree, refreshFlag;
};

namespace {
// Resets a statement on every way out of a step, so a refused move leaves no statement running.
struct Stepped {
    // Binding and stepping change the statement, so the destructor's reset lets the same prepared
    // statement be bound afresh by the next move.
    explicit Stepped(SqliteStatement& s)
        : statement(s)
    {
    }
    ~Stepped() { statement.reset(); }
    SqliteStatement& statement;
};
}

// BEGIN IMMEDIATE takes the write lock at once, so every check a move makes sees the data its
// updates will change.
MoveNodeProcedure::MoveNodeProcedure(sqlite3* database)
    : db(database)
    , findTable(database, BaseInfoSchema::findSql())
    , begin(database, QStringLiteral("BEGIN IMMEDIATE"))
    , commit(database, QStringLiteral("COMMIT"))
    , rollback(database, QStringLiteral("ROLLBACK"))
    , journal(database,
          QStringLiteral(
              "INSERT INTO MoveJournal (MovedAt, ClientAddress, ComputerName, TableName, RecordId,"
              " OldParId, NewParId, OldLevel, NewLevel, BatchId) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9,"
              " nullif(?10, 0))"))
{
}

MoveNodeProcedure::~MoveNodeProcedure() = default;

MoveNodeProcedure::TableStatements* MoveNodeProcedure::statementsFor(const QString& table, QString* error)
{
    // findTable answers with no row when the table is not a base-information table; an empty
    // *error then tells moveWithin it was a refusal, not a SQLite failure.
    Stepped found(findTable);
    if (!findTable.bind(1, table).step()) {
        if (!findTable.ok())
            *error = findTable.errorText();
        return nullptr;
    }
    const QString name = findTable.text(0);
    const int maxLevel = int(findTable.integer(2));
    // The cache is keyed by the name findTable returns rather than the caller's spelling; it is
    // rebuilt when the table's level limit has changed since it was built.
    auto& slot = perTable[name];
    if (!slot || slot->maxLevel != maxLevel) {
        auto statements = std::make_unique<TableStatements>(db, name, maxLevel);
        if (!statements->isValid(error))
            return nullptr;
        slot = std::move(statements);
    }
    return slot.get();
}

int MoveNodeProcedure::move(const Step& step, QString* newId, const ClientInfo& client, QString* error)
{
    const int code
        = transaction([&](QString* failure) { return moveWithin(step, client, failure); }, true, error);
    if (code == Moved)
        *newId = step.id;
    return code;
}

int MoveNodeProcedure::moveWithin(const Step& step, const ClientInfo& client, QString* error)
{
    TableStatements* statements = statementsFor(step.table, error);
    if (statements)
        return moveInTransaction(*statements, step, client, error);
    // Relies on *error being empty on entry, as it is from transaction's fresh failure string.
    return error->isEmpty() ? NotBaseInfoTable : Failed;
}

int MoveNodeProcedure::transaction(const std::function<int(QString* error)>& work, bool keep, QString* error)
{
    if (!begin.exec()) {
        *error = QStringLiteral("无法开始事务：%1").arg(begin.errorText());
        return Failed;
    }
    QString failure;
    int code = work(&failure);
    // With keep false the work runs fully and is then rolled back, so a caller can learn a move's
    // outcome without keeping it.
    if (code == Moved && keep) {
        if (commit.exec())
            return Moved;
        failure = commit.errorText();
        code = Failed;
    }
    // Every path other than a successful commit rolls back, including refusals, so no partial
    // update of a refused move survives.
    rollback.exec();
    // Only Failed carries an error text; refusal codes are returned with *error untouched.
    if (code == Failed)
        *error = QStringLiteral("搬移基本信息时数据库出错：%1").arg(failure);
    return code;
}

int MoveNodeProcedure::moveInTransaction(
    TableStatements& t, const Step& step, const ClientInfo& client, QString* error)
{
    const QString& oldId = step.id;
    const QString& oldParId = step.oldParId;
    const QString& newParId = step.newParId;
    const int newLevel = step.newLevel;
    auto failed = [error](const SqliteStatement& s) {
        *error = s.errorText();
        return Failed;
    };

    QString currentParId;
    qint64 oldLevel = 0;
    {
        Stepped step(t.record);
        if (!t.record.bind(1, oldId).step())
            return t.record.ok() ? RecordMissing : failed(t.record);
        if (t.record.isNull(0))
            return RootNode;
        currentParId = t.record.text(0);
        oldLevel = t.record.integer(1);
    }
    // The client's idea of the old parent must still hold; a stale tree on the client yields
    // ParentChanged before anything is written.
    if (currentParId != oldParId)
        return ParentChanged;
    if (step.expectedLevel >= 0 && oldLevel != step.expectedLevel)
        return LevelChanged;

    qint64 parentLevel = 0;
    {
        Stepped step(t.level);
        if (!t.level.bind(1, newParId).step())
            return t.level.ok() ? NewParentMissing : failed(t.level);
        parentLevel = t.level.integer(0);
    }
    {
        Stepped step(t.isAncestorOrSelf);
        // Walks up from the new parent through its ancestors; finding the record there, or the new
        // parent being the record itself, would make a loop.
        if (t.isAncestorOrSelf.bind(1, newParId).bind(2, oldId).step())
            return Cycle;
        if (!t.isAncestorOrSelf.ok())
            return failed(t.isAncestorOrSelf);
    }
    // Example: a new parent at level 2 requires newLevel 3; any other value is LevelMismatch.
    if (newLevel != parentLevel + 1)
        return LevelMismatch;

    qint64 depthBelow = 0;
    {
        Stepped step(t.subtreeDepth);
        if (!t.subtreeDepth.bind(1, oldId).step())
            return failed(t.subtreeDepth);
        depthBelow = t.subtreeDepth.integer(0);
    }
    // depthBelow is how many levels lie under the record, 0 for a leaf; with newLevel 3 and two
    // levels below, the deepest node lands at 5, which must not exceed maxLevel.
    if (newLevel + depthBelow > t.maxLevel)
        return LevelBeyondLimit;

    if (!t.setParent.bind(1, oldId).bind(2, newParId).bind(3, qint64(newLevel)).exec())
        return failed(t.setParent);
    // Every descendant moves by the same difference: a record going from level 5 to 3 lifts each
    // node below it by -2.
    if (depthBelow > 0 && newLevel != oldLevel
        && !t.shiftSubtree.bind(1, oldId).bind(2, qint64(newLevel) - oldLevel).exec())
        return failed(t.shiftSubtree);
    // Runs after ParId is updated, so an old parent that just lost its last child is cleared and
    // the new parent is set.
    if (!t.refreshFlag.bind(1, oldParId).exec() || !t.refreshFlag.bind(1, newParId).exec())
        return failed(t.refreshFlag);

    journal.bind(1, QDateTime::currentDateTime().toString(Qt::ISODateWithMs))
        .bind(2, client.address)
        .bind(3, client.computerName)
        .bind(4, t.name)
        .bind(5, oldId)
        .bind(6, oldParId)
        .bind(7, newParId)
        .bind(8, oldLevel)
        .bind(9, qint64(newLevel))
        .bind(10, step.batchId);
    if (!journal.exec())
        return failed(journal);
    return Moved;
}

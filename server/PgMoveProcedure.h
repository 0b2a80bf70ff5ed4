#pragma once

#include <QString>

class PgConnection;

// The move as a PL/pgSQL function in each PostgreSQL account set: the checks, codes, level and
// child-flag updates and journal row of MoveNodeProcedure. Moves within one table take turns on a
// table lock, so concurrent application servers can neither lose an update nor close a cycle;
// readers are not blocked. Beside it the undo of a batch, as UndoBatch does it, in one function.
class PgMoveProcedure {
public:
    // CREATE OR REPLACE of the functions, callable by their owner only.
    static QString installSql();
    // Installs the functions where an account set made before the undo lacks them.
    static bool ensureInstalled(PgConnection& db, QString* error);
    // $1 table, $2 id, $3 old parent, $4 new parent, $5 new level, $6 address, $7 workstation,
    // $8 batch (0: none); one row, one column: the code.
    static QString callSql();
    // $1 batch, $2 apply (false: the caller rolls back), $3 the undo batch's destination, $4 address,
    // $5 workstation, $6 blocked rows listed at most. One JSON value: {"missing": true},
    // {"undoneBy": id} or {"undoBatch": id or 0, "total", "blocked", "rows": [[seq, id, code]...]}.
    static QString undoSql();

private:
    static constexpr int InstallLock = 7011604;
};

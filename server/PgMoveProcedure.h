#pragma once

#include <QString>

// The move as a PL/pgSQL function in each PostgreSQL account set: the checks, codes, level and
// child-flag updates and journal row of MoveNodeProcedure. Moves within one table take turns on a
// table lock, so concurrent application servers can neither lose an update nor close a cycle;
// readers are not blocked.
class PgMoveProcedure {
public:
    // CREATE OR REPLACE of the function.
    static QString installSql();
    // $1 table, $2 id, $3 old parent, $4 new parent, $5 new level, $6 address, $7 workstation,
    // $8 batch (0: none); one row, one column: the code.
    static QString callSql();
};

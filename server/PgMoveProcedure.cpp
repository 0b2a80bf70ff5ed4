/*
 * Holds the SQL text of two PL/pgSQL functions and the statements that call them.
 * p_baseinfo_movenode checks and performs one reparenting under a table lock and returns 0 or a
 * negative code. p_baseinfo_undobatch replays a batch's journal backwards through that move
 * function. ensureInstalled creates both functions when the undo function is absent. The
 * positional parameters of callSql and undoSql must match the signatures installSql declares.
 */
#include "server/PgMoveProcedure.h"

#include "server/PgConnection.h"

// The DROP is needed because adding p_expected changes the signature: CREATE OR REPLACE would add
// a second overload, and an eight-argument call would then match both. Codes run -1 unknown table,
// -2 no record, -8 root record, -3 parent differs, -9 level differs, -4 no new parent, -5 new
// parent inside the subtree, -7 level not parent+1, -6 too deep. Example: a node with descendants
// two deep moved to level 3, with maxlevel 4, gives 3+2 > 4, so -6. Moving from level 2 to 4 adds
// 2 to every descendant's level.
QString PgMoveProcedure::installSql()
{
    // Recursive walks use UNION, so damaged data holding a cycle cannot make them run forever. The
    // move took no expected level before the undo needed one.
    return QStringLiteral(R"SQL(
DROP FUNCTION IF EXISTS p_baseinfo_movenode(text, text, text, text, int, text, text, bigint);
CREATE OR REPLACE FUNCTION p_baseinfo_movenode(p_table text, p_id text, p_oldpar text, p_newpar text,
    p_newlevel int, p_address text, p_computer text, p_batch bigint, p_expected int DEFAULT -1) RETURNS int
LANGUAGE plpgsql AS $fn$
DECLARE
    spelled text; t text; max_level int; cur_par text; old_level int; par_level int;
    depth int; is_cycle boolean; n bigint;
BEGIN
    SELECT b.tablename, lower(b.tablename), b.maxlevel INTO spelled, t, max_level FROM baseinfotables b
     WHERE lower(b.tablename) = lower(p_table) AND to_regclass(quote_ident(lower(b.tablename))) IS NOT NULL;
    IF t IS NULL THEN RETURN -1; END IF;
    EXECUTE format('LOCK TABLE %I IN SHARE ROW EXCLUSIVE MODE', t);
    EXECUTE format('SELECT parid, level FROM %I WHERE typeid = $1', t) INTO cur_par, old_level USING p_id;
    GET DIAGNOSTICS n = ROW_COUNT;
    IF n = 0 THEN RETURN -2; END IF;
    IF cur_par IS NULL THEN RETURN -8; END IF;
    IF cur_par <> p_oldpar THEN RETURN -3; END IF;
    IF p_expected >= 0 AND old_level <> p_expected THEN RETURN -9; END IF;
    EXECUTE format('SELECT level FROM %I WHERE typeid = $1', t) INTO par_level USING p_newpar;
    GET DIAGNOSTICS n = ROW_COUNT;
    IF n = 0 THEN RETURN -4; END IF;
    EXECUTE format('WITH RECURSIVE up(id) AS (SELECT $1::text UNION SELECT t.parid FROM %I t JOIN up'
                   ' ON t.typeid = up.id WHERE t.parid IS NOT NULL) SELECT EXISTS (SELECT 1 FROM up WHERE id = $2)', t)
        INTO is_cycle USING p_newpar, p_id;
    IF is_cycle THEN RETURN -5; END IF;
    IF p_newlevel <> par_level + 1 THEN RETURN -7; END IF;
    EXECUTE format('WITH RECURSIVE sub(id, depth) AS (SELECT typeid, 1 FROM %I WHERE parid = $1'
                   ' UNION SELECT t.typeid, sub.depth + 1 FROM %I t JOIN sub ON t.parid = sub.id'
                   ' WHERE sub.depth < 1000) SELECT coalesce(max(depth), 0) FROM sub', t, t)
        INTO depth USING p_id;
    IF p_newlevel + depth > max_level THEN RETURN -6; END IF;
    EXECUTE format('UPDATE %I SET parid = $2, level = $3 WHERE typeid = $1', t) USING p_id, p_newpar, p_newlevel;
    IF depth > 0 AND p_newlevel <> old_level THEN
        EXECUTE format('WITH RECURSIVE sub(id) AS (SELECT typeid FROM %I WHERE parid = $1 UNION'
                       ' SELECT t.typeid FROM %I t JOIN sub ON t.parid = sub.id)'
                       ' UPDATE %I SET level = level + $2 WHERE typeid IN (SELECT id FROM sub)', t, t, t)
            USING p_id, p_newlevel - old_level;
    END IF;
    -- Only a flag that changes is written.
    EXECUTE format('UPDATE %I p SET haschild = CASE WHEN coalesce(p.haschild, 0) <> 0 THEN 0 ELSE 1 END WHERE p.typeid = ANY($1)'
                   ' AND (coalesce(p.haschild, 0) <> 0) <> EXISTS (SELECT 1 FROM %I c WHERE c.parid = p.typeid)', t, t)
        USING ARRAY[p_oldpar, p_newpar];
    INSERT INTO movejournal (movedat, clientaddress, computername, tablename, recordid, oldparid, newparid,
                             oldlevel, newlevel, batchid)
    VALUES (to_char(clock_timestamp(), 'YYYY-MM-DD"T"HH24:MI:SS.MS'), p_address, p_computer, spelled, p_id,
            p_oldpar, p_newpar, old_level, p_newlevel, nullif(p_batch, 0));
    RETURN 0;
END
$fn$;
-- The batch row is locked first, so two undos of one batch take turns and the second finds it undone.
CREATE OR REPLACE FUNCTION p_baseinfo_undobatch(p_batch bigint, p_apply boolean, p_destination text,
    p_address text, p_computer text, p_listed int) RETURNS json
LANGUAGE plpgsql AS $fn$
DECLARE
    b record; j record; undo_batch bigint := 0; total int; blocked int := 0; listed json[] := '{}'; code int;
BEGIN
    SELECT tablename, category, undoneby INTO b FROM movebatches WHERE batchid = p_batch FOR UPDATE;
    IF NOT FOUND THEN RETURN json_build_object('missing', true); END IF;
    IF b.undoneby IS NOT NULL THEN RETURN json_build_object('undoneBy', b.undoneby); END IF;
    IF to_regclass(quote_ident(lower(b.tablename))) IS NOT NULL THEN
        EXECUTE format('LOCK TABLE %I IN SHARE ROW EXCLUSIVE MODE', lower(b.tablename));
    END IF;
    SELECT count(*) INTO total FROM movejournal WHERE batchid = p_batch;
    IF p_apply THEN
        INSERT INTO movebatches (createdat, clientaddress, computername, tablename, category, destination,
                                 plannedcount, undoof)
        VALUES (to_char(clock_timestamp(), 'YYYY-MM-DD"T"HH24:MI:SS.MS'), p_address, p_computer, b.tablename,
                b.category, p_destination, total, p_batch)
        RETURNING batchid INTO undo_batch;
    END IF;
    -- A blocked row changes nothing; the rows after it are still tried, so the report is whole.
    FOR j IN SELECT seq, recordid, oldparid, newparid, oldlevel, newlevel FROM movejournal
              WHERE batchid = p_batch ORDER BY seq DESC LOOP
        code := p_baseinfo_movenode(b.tablename, j.recordid, j.newparid, j.oldparid, j.oldlevel::int,
                                    p_address, p_computer, undo_batch, j.newlevel::int);
        IF code <> 0 THEN
            blocked := blocked + 1;
            IF blocked <= p_listed THEN listed := listed || json_build_array(j.seq, j.recordid, code); END IF;
        END IF;
    END LOOP;
    IF blocked > 0 THEN
        undo_batch := 0;
    ELSIF p_apply THEN
        UPDATE movebatches SET undoneby = undo_batch WHERE batchid = p_batch;
    END IF;
    RETURN json_build_object('undoBatch', undo_batch, 'total', total, 'blocked', blocked, 'rows', to_json(listed));
END
$fn$;
REVOKE ALL ON FUNCTION p_baseinfo_movenode FROM PUBLIC;
REVOKE ALL ON FUNCTION p_baseinfo_undobatch FROM PUBLIC;
)SQL");
}

// Presence is judged by the undo function alone, with its exact argument types.
bool PgMoveProcedure::ensureInstalled(PgConnection& db, QString* error)
{
    // to_regprocedure yields NULL rather than an error for a function that does not exist; a
    // boolean's text form is "t" or "f".
    const PgConnection::Result found
        = db.query(QStringLiteral("SELECT to_regprocedure('p_baseinfo_undobatch(bigint, boolean, text, text, "
                                  "text, int)') IS NOT NULL"));
    if (!found.ok) {
        *error = found.error;
        return false;
    }
    if (found.text(0, 0) == u"t")
        return true;
    // Another server may be doing the same: the lock makes them take turns.
    if (db.exec(QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(%1);").arg(InstallLock) + installSql()
                + QStringLiteral("COMMIT"),
            error))
        return true;
    // An error inside the multi-statement exec leaves the transaction aborted. ROLLBACK ends it,
    // which also releases the transaction-scoped advisory lock.
    QString ignored;
    db.exec(QStringLiteral("ROLLBACK"), &ignored);
    return false;
}

// The casts let text-typed parameters reach the function's int and bigint arguments.
QString PgMoveProcedure::callSql()
{
    return QStringLiteral("SELECT p_baseinfo_movenode($1, $2, $3, $4, $5::int, $6, $7, $8::bigint)");
}

// Returns the single json column that PgMoveHistory::undoBatch parses.
QString PgMoveProcedure::undoSql()
{
    return QStringLiteral("SELECT p_baseinfo_undobatch($1::bigint, $2::boolean, $3, $4, $5, $6::int)");
}

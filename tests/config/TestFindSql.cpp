/*
 * Runs conditions built by TFindSql against an in-memory SQLite table, to show that typed text is
 * matched literally. initTestCase fills Goods from Names, quoting each name through
 * TFindSql::Literal. Matching runs a condition and returns the names found, in insertion order.
 * Each row compares that list with the expected names, then checks that the table still holds
 * every row.
 */
#include "config/TFindSql.h"

#include <QtTest>
#include <sqlite3.h>

using Match = TFindSql::Match;

namespace {

// Names that differ from each other only where quoting or a wildcard would blur them.
const QStringList Names {
    QStringLiteral("O'Brien扳手"),
    QStringLiteral("OBrien扳手"),
    QStringLiteral("100%纯棉"),
    QStringLiteral("1000纯棉"),
    QStringLiteral("A_B"),
    QStringLiteral("AxB"),
    QStringLiteral("[ab]c"),
    QStringLiteral("ac"),
    QStringLiteral("bc"),
    QStringLiteral("C:\\tools"),
    QStringLiteral("C:tools"),
    QStringLiteral("50%_off'[a]"),
    QStringLiteral("50x_off'[a]"),
    QStringLiteral("''"),
};

} // namespace

// What the operator types is found literally by the statement SQLite runs.
class TestFindSql : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Closing the connection once, after all slots, also discards the in-memory database.
    void cleanupTestCase() { sqlite3_close(FDb); }
    void findsLiterally_data();
    void findsLiterally();
    void allColumns();

private:
    QStringList Matching(const QString& condition);

    // One connection shared by all slots, opened in initTestCase.
    sqlite3* FDb = nullptr;
};

void TestFindSql::initTestCase()
{
    // ":memory:" gives a private database that exists only as long as this connection.
    QCOMPARE(sqlite3_open(":memory:", &FDb), SQLITE_OK);
    QCOMPARE(sqlite3_exec(FDb, "CREATE TABLE Goods (Seq INTEGER, UserCode TEXT, FullName TEXT)", nullptr,
                 nullptr, nullptr),
        SQLITE_OK);
    for (int i = 0; i < Names.size(); ++i) {
        // Seq keeps the index in Names, so ORDER BY Seq returns rows in list order; UserCode runs
        // from SP0 to SP13.
        const QString insert = QStringLiteral("INSERT INTO Goods VALUES (%1, 'SP%1', %2)")
                                   .arg(i)
                                   .arg(TFindSql::Literal(Names[i]));
        QCOMPARE(sqlite3_exec(FDb, insert.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

QStringList TestFindSql::Matching(const QString& condition)
{
    const QByteArray sql
        = (QStringLiteral("SELECT FullName FROM Goods WHERE ") + condition + QStringLiteral(" ORDER BY Seq"))
              .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // A statement that fails to prepare returns a single "<error>" entry, which no expected list
    // contains, so the row fails and the warning shows the SQL.
    if (sqlite3_prepare_v2(FDb, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        qWarning("%s: %s", sql.constData(), sqlite3_errmsg(FDb));
        return { QStringLiteral("<error>") };
    }
    QStringList names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    return names;
}

void TestFindSql::findsLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Match>("match");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("quote") << QStringLiteral("O'B") << Match::Contains
                           << QStringList { QStringLiteral("O'Brien扳手") };
    QTest::newRow("two quotes alone")
        << QStringLiteral("''") << Match::Contains << QStringList { QStringLiteral("''") };
    // "0%" is no wildcard: it finds the two names holding those two characters, not 1000纯棉 or
    // 50x_off'[a].
    QTest::newRow("percent") << QStringLiteral("0%") << Match::Contains
                             << QStringList { QStringLiteral("100%纯棉"), QStringLiteral("50%_off'[a]") };
    // "_" stays literal, so AxB is not found.
    QTest::newRow("underscore") << QStringLiteral("A_") << Match::StartsWith
                                << QStringList { QStringLiteral("A_B") };
    // Brackets form no character class, so ac and bc are not found.
    QTest::newRow("bracket") << QStringLiteral("[ab]") << Match::Contains
                             << QStringList { QStringLiteral("[ab]c") };
    QTest::newRow("backslash") << QStringLiteral("C:\\") << Match::StartsWith
                               << QStringList { QStringLiteral("C:\\tools") };
    QTest::newRow("everything at once")
        << QStringLiteral("%_off'[") << Match::Contains << QStringList { QStringLiteral("50%_off'[a]") };
    // Text that would close the quote and add a statement finds nothing; the row count in
    // findsLiterally shows that the table is still there.
    QTest::newRow("closing statement")
        << QStringLiteral("x'); DROP TABLE Goods; --") << Match::Contains << QStringList {};
    QTest::newRow("starts with is anchored")
        << QStringLiteral("Brien") << Match::StartsWith << QStringList {};
    QTest::newRow("contains, Chinese")
        << QStringLiteral("扳手") << Match::Contains
        << QStringList { QStringLiteral("O'Brien扳手"), QStringLiteral("OBrien扳手") };
    // ASCII case is ignored, but O'Brien does not start with "obrien" because of its quote.
    QTest::newRow("ASCII letter case ignored")
        << QStringLiteral("obrien") << Match::StartsWith << QStringList { QStringLiteral("OBrien扳手") };
}

void TestFindSql::findsLiterally()
{
    QFETCH(QString, text);
    QFETCH(Match, match);
    QFETCH(QStringList, found);
    QCOMPARE(Matching(TFindSql::Condition({ QStringLiteral("FullName") }, text, match)), found);
    // Condition "1" selects every row, so a dropped or emptied table fails here.
    QCOMPARE(Matching(QStringLiteral("1")).size(), Names.size()); // the table is still there
}

void TestFindSql::allColumns()
{
    // With several columns, a row matches when any one column does; for example, row 10 has code
    // SP10, which starts with sp1 when case is ignored.
    const QString condition = TFindSql::Condition(
        { QStringLiteral("UserCode"), QStringLiteral("FullName") }, QStringLiteral("sp1"), Match::StartsWith);
    // SP1 and SP10 to SP13 by code; no name starts with sp1.
    QCOMPARE(Matching(condition), QStringList({ Names[1], Names[10], Names[11], Names[12], Names[13] }));
}

QTEST_GUILESS_MAIN(TestFindSql)
#include "TestFindSql.moc"

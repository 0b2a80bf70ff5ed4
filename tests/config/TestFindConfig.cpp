/*
 * Checks how TFindConfig builds the Goods table's find statements and its result limit from a
 * TSysConfig file. Each row writes Base plus its own keys to a temporary file, so derived
 * statements take their field names from Base. The statement rows cover derivation, general keys
 * and table-specific keys; the limit rows cover the default, a given number and refused values.
 */
#include "base/Exception.h"
#include "config/TFindConfig.h"
#include "config/TSysConfig.h"
#include "tests/config/CfgFiles.h"

#include <QtTest>

namespace {

// Base is the only source of UserCode and TypeId, the names that appear in the derived statements
// below.
const QString Base = QStringLiteral("[System]\n"
                                    "GridColumnFieldNames_Goods=UserCode,FullName\n"
                                    "CommonFieldNames=RecNo,FullName,TypeId,ParId,HasChild\n");

} // namespace

// The find keys: derived statements without them, the general key, then the table's own.
class TestFindConfig : public QObject {
    Q_OBJECT

private slots:
    void statements_data();
    void statements();
    void limit_data();
    void limit();
};

void TestFindConfig::statements_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("expected"); // find, count, by ids

    // Derived statements keep %s for the table and the condition, and %d for the limit.
    QTest::newRow("no keys: derived from the table's fields")
        << QString()
        << QStringList { QStringLiteral("SELECT * FROM %s WHERE %s ORDER BY UserCode LIMIT %d"),
               QStringLiteral("SELECT COUNT(*) FROM %s WHERE %s"),
               QStringLiteral("SELECT * FROM %s WHERE TypeId IN (%s)") };
    QTest::newRow("general keys") << QStringLiteral(
        "FindRecordsSQL=F %s %s %d\nCountFoundRecordsSQL=C %s %s\nSelectNodesByIDsSQL=I %s %s\n")
                                  << QStringList { QStringLiteral("F %s %s %d"), QStringLiteral("C %s %s"),
                                         QStringLiteral("I %s %s") };
    // FindRecordsSQL_Goods overrides the general FindRecordsSQL, while the Partners key belongs to
    // another table and leaves the derived statement in place.
    QTest::newRow("the table's keys first")
        << QStringLiteral("FindRecordsSQL=F\nFindRecordsSQL_Goods=FG\nSelectNodesByIDsSQL_Partners=IP\n")
        << QStringList { QStringLiteral("FG"), QStringLiteral("SELECT COUNT(*) FROM %s WHERE %s"),
               QStringLiteral("SELECT * FROM %s WHERE TypeId IN (%s)") };
}

void TestFindConfig::statements()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, expected);
    CfgFiles files;
    const TSysConfig config(files.Write(Base + keys));
    const TFindConfig find(&config, QStringLiteral("Goods"));
    QCOMPARE(QStringList({ find.FindRecordsSQL(), find.CountFoundRecordsSQL(), find.SelectNodesByIDsSQL() }),
        expected);
}

void TestFindConfig::limit_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("expected"); // -1: refused

    QTest::newRow("absent") << QString() << 500;
    QTest::newRow("given") << QStringLiteral("FindResultLimit=20\n") << 20;
    // Zero and non-numeric limits are refused when the limit is read, not when TFindConfig is
    // built.
    QTest::newRow("zero") << QStringLiteral("FindResultLimit=0\n") << -1;
    QTest::newRow("no number") << QStringLiteral("FindResultLimit=many\n") << -1;
}

void TestFindConfig::limit()
{
    QFETCH(QString, keys);
    QFETCH(int, expected);
    CfgFiles files;
    const TSysConfig config(files.Write(Base + keys));
    const TFindConfig find(&config, QStringLiteral("Goods"));
    // Every non-positive expectation means the read must throw an Exception.
    if (expected > 0) {
        QCOMPARE(find.FindResultLimit(), expected);
    } else {
        QVERIFY_THROWS_EXCEPTION(Exception, find.FindResultLimit());
    }
}

QTEST_GUILESS_MAIN(TestFindConfig)
#include "TestFindConfig.moc"

// How a failed statement of either back end reads to the operator.
#include "server/PgErrorText.h"
#include "server/SqliteErrorText.h"

#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

// Qt Test runs each data-driven slot once per row that its _data slot adds, fetching the columns
// by name, so a new case needs only one more newRow line.
class TestDbErrorText : public QObject {
    Q_OBJECT

private slots:
    void sqlite_data();
    void sqlite();
    void postgres_data();
    void postgres();
};

void TestDbErrorText::sqlite_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expected");
    // Each row gives an SQLite result code, the raw UTF-8 message bytes and the operator's text;
    // the token named in a syntax error is carried over between Chinese quotes.
    QTest::newRow("syntax error") << SQLITE_ERROR << QByteArray(R"(near "SELEC": syntax error)")
                                  << u"SQL语句在“SELEC”附近有语法错误"_s;
    QTest::newRow("missing table") << SQLITE_ERROR << QByteArray("no such table: Goodz")
                                   << u"表不存在：Goodz"_s;
    QTest::newRow("missing Chinese column")
        << SQLITE_ERROR << u"no such column: 名称"_s.toUtf8() << u"字段不存在：名称"_s;
    // English wording with no mapping falls back to a pointer to the server log, while the next
    // row expects a message already in Chinese to pass through unchanged.
    QTest::newRow("other SQL error") << SQLITE_ERROR << QByteArray("too many terms in compound SELECT")
                                     << u"SQL语句有误，详情见后台服务器日志"_s;
    QTest::newRow("ours, already Chinese")
        << SQLITE_ERROR << u"instr 的参数过长"_s.toUtf8() << u"instr 的参数过长"_s;
    // An extended code is expected to read like its busy primary code, and an unknown code such as
    // 1234 is named by number in the fallback text.
    QTest::newRow("extended busy") << SQLITE_BUSY_SNAPSHOT << QByteArray("database is locked")
                                   << u"数据库正忙，请稍后再试"_s;
    QTest::newRow("unique") << SQLITE_CONSTRAINT_UNIQUE
                            << QByteArray("UNIQUE constraint failed: Goods.TypeId")
                            << u"数据重复，违反唯一约束：Goods.TypeId"_s;
    QTest::newRow("not null") << SQLITE_CONSTRAINT_NOTNULL
                              << QByteArray("NOT NULL constraint failed: Goods.ParId")
                              << u"字段不能为空：Goods.ParId"_s;
    QTest::newRow("cannot open, no message") << SQLITE_CANTOPEN << QByteArray() << u"无法打开数据库文件"_s;
    QTest::newRow("unknown code") << 1234 << QByteArray("something new")
                                  << u"数据库出错（代码 1234），详情见后台服务器日志"_s;
}

void TestDbErrorText::sqlite()
{
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QFETCH(QString, expected);
    // A null QByteArray goes in as nullptr rather than an empty string, so the cannot-open row
    // checks that a missing message still yields its fixed text.
    QCOMPARE(SqliteErrorText::of(code, message.isNull() ? nullptr : message.constData()), expected);
}

void TestDbErrorText::postgres_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing table") << u"42P01"_s << u"relation \"goodz\" does not exist"_s
                                   << u"表不存在：goodz"_s;
    QTest::newRow("syntax error") << u"42601"_s << u"syntax error at or near \"SELEC\""_s
                                  << u"SQL语句在“SELEC”附近有语法错误"_s;
    // 42P10 shares class 42 with the syntax error but has no text of its own, so it gets the
    // generic one; P0001 passes Chinese through but names the code for English.
    QTest::newRow("other of the class")
        << u"42P10"_s << u"invalid column reference"_s << u"SQL语句有误，详情见后台服务器日志"_s;
    QTest::newRow("read-only transaction")
        << u"25006"_s << u"cannot execute UPDATE in a read-only transaction"_s << u"数据库只读，无法写入"_s;
    QTest::newRow("deadlock") << u"40P01"_s << u"deadlock detected"_s << u"数据库正忙，请稍后再试"_s;
    QTest::newRow("ours, raised") << u"P0001"_s << u"该批次已被撤销"_s << u"该批次已被撤销"_s;
    QTest::newRow("English raised") << u"P0001"_s << u"boom"_s
                                    << u"数据库出错（代码 P0001），详情见后台服务器日志"_s;
    QTest::newRow("connection class")
        << u"08006"_s << u"connection failure"_s << u"与数据库服务器的连接出错，详情见后台服务器日志"_s;
}

void TestDbErrorText::postgres()
{
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(PgErrorText::of(state, message), expected);
}

QTEST_GUILESS_MAIN(TestDbErrorText)
#include "TestDbErrorText.moc"

// How a failed SQLite call reads to the operator.
#include "server/SqliteErrorText.h"

#include <QTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

// Each row gives an SQLite result code, the raw message as SQLite would report it, and the text
// that SqliteErrorText::of must return for them.
class TestSqliteErrorText : public QObject {
    Q_OBJECT

private slots:
    void chineseByCode_data();
    void chineseByCode();
};

void TestSqliteErrorText::chineseByCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expected");
    // Known message shapes keep the name from the raw message, such as SELEC, Goodz or g.Nope,
    // inside the Chinese sentence. Any other SQLITE_ERROR gets a general text that points to the
    // server log.
    QTest::newRow("syntax error") << SQLITE_ERROR << QByteArray(R"(near "SELEC": syntax error)")
                                  << u"SQL语句在“SELEC”附近有语法错误"_s;
    QTest::newRow("missing table") << SQLITE_ERROR << QByteArray("no such table: Goodz")
                                   << u"表不存在：Goodz"_s;
    QTest::newRow("missing column") << SQLITE_ERROR << QByteArray("no such column: g.Nope")
                                    << u"字段不存在：g.Nope"_s;
    QTest::newRow("other SQL error") << SQLITE_ERROR << QByteArray("too many terms in compound SELECT")
                                     << u"SQL语句有误，详情见后台服务器日志"_s;
    // A message that is already Chinese passes through unchanged.
    QTest::newRow("ours, already Chinese")
        << SQLITE_ERROR << u"instr 的参数过长"_s.toUtf8() << u"instr 的参数过长"_s;
    // SQLITE_BUSY_SNAPSHOT is an extended code, yet the row expects the plain busy text.
    QTest::newRow("extended busy") << SQLITE_BUSY_SNAPSHOT << QByteArray("database is locked")
                                   << u"数据库正忙，请稍后再试"_s;
    QTest::newRow("unique") << SQLITE_CONSTRAINT_UNIQUE
                            << QByteArray("UNIQUE constraint failed: Goods.TypeId")
                            << u"数据重复，违反唯一约束：Goods.TypeId"_s;
    QTest::newRow("not null") << SQLITE_CONSTRAINT_NOTNULL
                              << QByteArray("NOT NULL constraint failed: Goods.ParId")
                              << u"字段不能为空：Goods.ParId"_s;
    // A null QByteArray becomes a null pointer in chineseByCode, so this row checks the case of no
    // message at all.
    QTest::newRow("cannot open, no message") << SQLITE_CANTOPEN << QByteArray() << u"无法打开数据库文件"_s;
    QTest::newRow("not a database") << SQLITE_NOTADB << QByteArray("file is not a database")
                                    << u"文件不是数据库或已损坏"_s;
    // A code that has no mapping keeps its number in the text, for example 1234.
    QTest::newRow("unknown code") << 1234 << QByteArray("something new")
                                  << u"数据库出错（代码 1234），详情见后台服务器日志"_s;
}

void TestSqliteErrorText::chineseByCode()
{
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QFETCH(QString, expected);
    QCOMPARE(SqliteErrorText::of(code, message.isNull() ? nullptr : message.constData()), expected);
}

QTEST_GUILESS_MAIN(TestSqliteErrorText)
#include "TestSqliteErrorText.moc"

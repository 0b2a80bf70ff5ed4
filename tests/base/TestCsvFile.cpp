// CSV for spreadsheets: a byte-order mark so the Chinese shows, quoting where a field needs it,
// no formulas smuggled in, and a file that appears whole or not at all.
#include "base/CsvFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCsvFile : public QObject {
    Q_OBJECT

private slots:
    void field_data();
    void field();
    void fileStartsWithTheMark();
    void unwritableFileIsRefused();
};

void TestCsvFile::field_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");

    QTest::newRow("Chinese as it is") << u"开口扳手 12W"_s << u"开口扳手 12W"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma quoted") << u"五金,工具"_s << u"\"五金,工具\""_s;
    QTest::newRow("quote doubled") << u"12\" 扳手"_s << u"\"12\"\" 扳手\""_s;
    QTest::newRow("line break quoted") << u"a\nb"_s << u"\"a\nb\""_s;
    // A leading = gets an apostrophe, and because the text holds quotes the whole field is then
    // quoted with every quote doubled.
    QTest::newRow("formula made text") << u"=HYPERLINK(\"x\")"_s << u"\"'=HYPERLINK(\"\"x\"\")\""_s;
    // A leading minus also gets the apostrophe, but with nothing else to escape no quotes are
    // added.
    QTest::newRow("leading minus made text") << u"-5"_s << u"'-5"_s;
    QTest::newRow("level arrow") << u"5→4"_s << u"5→4"_s;
}

void TestCsvFile::field()
{
    QFETCH(QString, cell);
    QFETCH(QString, written);
    // One row of two cells and one of a single cell; mid(3) skips the three-byte mark, leaving
    // cells joined by commas and every row ended by CRLF.
    const QByteArray bytes = CsvFile::Encode({ { u"编号"_s, cell }, { u"x"_s } });
    QCOMPARE(QString::fromUtf8(bytes.mid(3)), u"编号,"_s + written + u"\r\nx\r\n"_s);
}

void TestCsvFile::fileStartsWithTheMark()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"搬移记录.csv"_s);
    QString error;
    QVERIFY2(CsvFile::Write(file, { { u"名称"_s } }, &error), qPrintable(error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is exactly the mark, then the UTF-8 row and its CRLF.
    QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF") + u"名称\r\n"_s.toUtf8());
}

void TestCsvFile::unwritableFileIsRefused()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"no-such-folder/a.csv"_s);
    QString error;
    QVERIFY(!CsvFile::Write(file, { { u"名称"_s } }, &error));
    QVERIFY2(error.startsWith(u"无法写入文件“%1”："_s.arg(file)), qPrintable(error));
    // Write returns false, the error begins with the file name, and no file is left at the path.
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestCsvFile)
#include "TestCsvFile.moc"

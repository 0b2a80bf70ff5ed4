// Plans as spreadsheets save them: the encodings, a header or none, blank and comment rows, quoted
// cells, and the rows that cannot be read; the checks' model of the hierarchy; the progress texts.
#include "base/Exception.h"
#include "batch/BatchProgress.h"
#include "batch/PlanHierarchy.h"
#include "batch/PlanReader.h"

#include <QStringEncoder>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestBatchUnits : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        const QString text = u"商品,SP000001,0102,child\r\n"_s;
        QStringEncoder gbk("GBK");
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << int(PlanTextDecoder::Encoding::Utf8Bom);
        QTest::newRow("UTF-8") << text.toUtf8() << int(PlanTextDecoder::Encoding::Utf8);
        QTest::newRow("GBK") << QByteArray(gbk.encode(text)) << int(PlanTextDecoder::Encoding::Gbk);
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        PlanTextDecoder::Encoding encoding {};
        const QList<PlanLine> lines = PlanReader::Parse(PlanTextDecoder::Decode(bytes, &encoding));
        QTEST(int(encoding), "encoding");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].Category, u"商品"_s);
        QCOMPARE(lines[0].Record, u"SP000001"_s);
    }

    void undecodable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("GBK cut in a character") << QByteArray("\xC9\xCC\xC6");
        QTest::newRow("BOM then GBK") << QByteArray("\xEF\xBB\xBF\xC9\xCC\xC6\xB7");
        QTest::newRow("GBK lead byte without a trail byte") << QByteArray("\x81\x7F");
    }
    void undecodable()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(Exception, PlanTextDecoder::Decode(bytes));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines"); // "line|category|record|destination|mode|problem?"
        QTest::newRow("header, comment and blank rows skipped")
            << u"类别,记录,目标,方式\n# 注释\n\n,,,\n商品,SP1,01,child\n商品,SP2,01,同级\n"_s
            << QStringList { u"5|商品|SP1|01|child|"_s, u"6|商品|SP2|01|sibling|"_s };
        QTest::newRow("no header, CRLF, blanks trimmed")
            << u" 商品 , SP1 ,01, Child \r\n"_s << QStringList { u"1|商品|SP1|01|child|"_s };
        QTest::newRow("quoted cells with comma and line break")
            << u"\"商品\",\"SP,1\",\"0\n1\",child\n商品,SP2,01,child"_s
            << QStringList { u"1|商品|SP,1|0\n1|child|"_s, u"3|商品|SP2|01|child|"_s };
        QTest::newRow("padding columns of a spreadsheet")
            << u"商品,SP1,01,child,,\n"_s << QStringList { u"1|商品|SP1|01|child|"_s };
        QTest::newRow("a header only on the first row")
            << u"商品,SP1,01,child\n类别,记录,目标,方式\n"_s
            << QStringList { u"1|商品|SP1|01|child|"_s, u"2|类别|记录|目标|child|problem"_s };
        QTest::newRow("too few columns")
            << u"商品,SP1,01\n"_s << QStringList { u"1|商品|SP1|01|child|problem"_s };
        QTest::newRow("too many columns")
            << u"商品,SP1,01,child,x\n"_s << QStringList { u"1|商品|SP1|01|child|problem"_s };
        QTest::newRow("empty record")
            << u"商品,,01,child\n"_s << QStringList { u"1|商品||01|child|problem"_s };
        QTest::newRow("unknown mode")
            << u"商品,SP1,01,parent\n"_s << QStringList { u"1|商品|SP1|01|child|problem"_s };
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QStringList got;
        for (const PlanLine& line : PlanReader::Parse(text)) {
            got << u"%1|%2|%3|%4|%5|%6"_s.arg(line.Line).arg(line.Category, line.Record, line.Destination,
                line.Mode == TMoveRules::Paste::AsChild ? u"child"_s : u"sibling"_s,
                line.Problem.isEmpty() ? QString() : u"problem"_s);
        }
        QCOMPARE(got, lines);
    }

    // root ─ a ─ b ─ c, a ─ d; x's parent is not loaded; p and q are each other's parent.
    void hierarchy_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("height");
        QTest::newRow("root") << u"root"_s << 0 << 3;
        QTest::newRow("class") << u"a"_s << 1 << 2;
        QTest::newRow("record") << u"c"_s << 3 << 0;
        QTest::newRow("parent not loaded") << u"x"_s << -1 << 0;
        QTest::newRow("cycle in the data") << u"p"_s << -1 << 64;
    }
    void hierarchy()
    {
        QFETCH(QString, id);
        PlanHierarchy h;
        for (const auto& [node, parent] : QList<QPair<QString, QString>> { { u"root"_s, {} },
                 { u"a"_s, u"root"_s }, { u"b"_s, u"a"_s }, { u"c"_s, u"b"_s }, { u"d"_s, u"a"_s },
                 { u"x"_s, u"gone"_s }, { u"p"_s, u"q"_s }, { u"q"_s, u"p"_s } })
            h.Add({ node, parent, QString(), false });
        QTEST(h.Level(id), "level");
        QTEST(h.Height(id), "height");
    }

    void hierarchyFollowsMoves()
    {
        PlanHierarchy h;
        for (const auto& [node, parent] : QList<QPair<QString, QString>> {
                 { u"root"_s, {} }, { u"a"_s, u"root"_s }, { u"b"_s, u"a"_s }, { u"c"_s, u"root"_s } })
            h.Add({ node, parent, QString(), false });
        h.Move(u"c"_s, u"b"_s);
        QCOMPARE(h.Level(u"c"_s), 3);
        QCOMPARE(h.Height(u"a"_s), 2);
        QVERIFY(h.IsInside(u"c"_s, u"a"_s));
        h.Move(u"b"_s, u"root"_s);
        QCOMPARE(h.Height(u"a"_s), 0);
        QCOMPARE(h.Ancestors(u"c"_s), (QStringList { u"b"_s, u"root"_s }));
        QVERIFY(!h.IsInside(u"c"_s, u"a"_s));
    }

    void progressTexts()
    {
        QCOMPARE(BatchProgress::BarText(50, 100, 250),
            u"[###############---------------] 50/100  200 条/秒  剩余 00:00:00"_s);
        QCOMPARE(BatchProgress::BarText(0, 100, 0),
            u"[------------------------------] 0/100  0 条/秒  剩余 --:--:--"_s);
        QCOMPARE(
            BatchProgress::LineText(100, 1100, 1000), u"已处理 100/1100 行，100 条/秒，预计剩余 10 秒"_s);
    }
};

QTEST_GUILESS_MAIN(TestBatchUnits)
#include "TestBatchUnits.moc"

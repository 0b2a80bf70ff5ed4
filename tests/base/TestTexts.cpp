/*
 * Drives Format with QVariantList arguments, and the VarToStr and VarToInt conversions, through
 * data-driven rows that each name the exact text or number expected. The Format rows cover texts,
 * integers, width, left justification, precision, width taken from an argument, explicit indexes,
 * hexadecimal, unsigned, fixed, grouped, scientific and general reals, and other types printed
 * through %s. formatErrors expects an Exception whose message quotes the whole format. The
 * VarToStr rows fix how nulls, booleans, dates, times and reals become text, and the VarToInt rows
 * fix rounding and which values raise. initTestCase runs once before all rows, and separators in
 * results such as 1,234,567.89 rely on the locale it sets.
 */
#include "base/Exception.h"
#include "base/FormatText.h"
#include "base/VariantText.h"

#include <QLocale>
#include <QtTest>

using namespace Qt::StringLiterals;

// The format routine and the conversion of field values to text.
class TestTexts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void format_data();
    void format();
    void formatErrors_data();
    void formatErrors();
    void varToStr_data();
    void varToStr();
    void varToInt_data();
    void varToInt();
    void varToIntRaisesForText();
};

void TestTexts::initTestCase()
{
    // Whatever the regional settings say, the process formats hold.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestTexts::format_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << u"数据搬移出错：%s"_s << QVariantList { u"无权限"_s }
                          << QStringLiteral("数据搬移出错：无权限");
    QTest::newRow("two texts") << u"select * from %s where id='%s'"_s
                               << QVariantList { u"t_goods"_s, u"0001"_s }
                               << "select * from t_goods where id='0001'";
    // %% writes one percent sign and consumes no argument.
    QTest::newRow("percent") << u"100%% %s"_s << QVariantList { u"done"_s } << u"100% done"_s;
    QTest::newRow("integer") << u"第 %d 个"_s << QVariantList { 3 } << u"第 3 个"_s;
    QTest::newRow("negative integer") << u"%d"_s << QVariantList { -42 } << u"-42"_s;
    // Width pads on the left: 42 in width 5 gets three spaces.
    QTest::newRow("width") << u"[%5d]"_s << QVariantList { 42 } << u"[   42]"_s;
    QTest::newRow("left justified") << u"[%-5s]"_s << QVariantList { u"ab"_s } << u"[ab   ]"_s;
    // For integers precision is a minimum digit count that leaves the sign out: -7 with .3 becomes
    // -007.
    QTest::newRow("integer precision") << u"%.3d"_s << QVariantList { -7 } << u"-007"_s;
    // The * takes the width from the next argument: 4 is the width and 7 the value, giving three
    // spaces and 7.
    QTest::newRow("width from argument") << u"[%*d]"_s << QVariantList { 4, 7 } << u"[   7]"_s;
    // For texts precision cuts the text: abcdef becomes ab.
    QTest::newRow("text precision") << u"%.2s"_s << QVariantList { u"abcdef"_s } << u"ab"_s;
    // an index sets where the following unindexed ones continue
    QTest::newRow("index") << u"%1:s %0:s %s"_s << QVariantList { u"a"_s, u"b"_s, u"c"_s } << u"b a b"_s;
    // Hexadecimal digits are upper case, and .4 pads to four digits: 10 becomes 000A.
    QTest::newRow("hexadecimal") << u"%x %.4x"_s << QVariantList { 255, 10 } << u"FF 000A"_s;
    // -1 prints as a 32-bit unsigned value, 2^32 - 1 = 4294967295.
    QTest::newRow("unsigned") << u"%u"_s << QVariantList { -1 } << u"4294967295"_s;
    // 1 shifted left by 40 is 1099511627776; %d keeps all 64 bits.
    QTest::newRow("64-bit integer") << u"%d"_s << QVariantList { qlonglong(1) << 40 } << u"1099511627776"_s;
    // %f defaults to two decimals, %.1f of 2.25 gives 2.3 by rounding the exact tie upward, and
    // %.0f drops the point.
    QTest::newRow("fixed") << u"%f %.1f %.0f"_s << QVariantList { 1.5, 2.25, 3.0 } << u"1.50 2.3 3"_s;
    // %n groups thousands and keeps two decimals.
    QTest::newRow("number") << u"%n"_s << QVariantList { 1234567.891 } << u"1,234,567.89"_s;
    // %e gives 15 significant digits and a signed three-digit exponent.
    QTest::newRow("scientific") << u"%e"_s << QVariantList { 1.5 } << u"1.50000000000000E+000"_s;
    // %g uses the shortest form, with no plus sign or leading zeros in the exponent: 1e20 becomes
    // 1E20.
    QTest::newRow("general") << u"%g %g"_s << QVariantList { 1.5, 1e20 } << u"1.5 1E20"_s;
    QTest::newRow("integer as text") << u"%s"_s << QVariantList { 12 } << u"12"_s;
    // %s prints a date as year-month-day, and a null variant as nothing.
    QTest::newRow("date as text") << u"%s"_s << QVariantList { QDate(2024, 3, 9) } << u"2024-03-09"_s;
    QTest::newRow("null as text") << u"[%s]"_s << QVariantList { QVariant() } << u"[]"_s;
    // Type letters are accepted in upper case as well.
    QTest::newRow("upper-case type") << u"%S %D"_s << QVariantList { u"x"_s, 1 } << u"x 1"_s;
}

void TestTexts::format()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QCOMPARE(Format(format, args), expected);
}

void TestTexts::formatErrors_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Format '%1' invalid or incompatible with argument");
    // %d refuses a string even when it holds only digits, and refuses a real too.
    QTest::newRow("text for %d") << u"%d"_s << QVariantList { u"5"_s } << invalid.arg(u"%d"_s);
    QTest::newRow("real for %d") << u"%d"_s << QVariantList { 1.5 } << invalid.arg(u"%d"_s);
    QTest::newRow("text for %f") << u"%f"_s << QVariantList { u"x"_s } << invalid.arg(u"%f"_s);
    QTest::newRow("unknown type") << u"%q"_s << QVariantList { 1 } << invalid.arg(u"%q"_s);
    // A lone % at the end is invalid; the message quotes the whole format, here abc%.
    QTest::newRow("percent at the end") << u"abc%"_s << QVariantList {} << invalid.arg(u"abc%"_s);
    // Too few arguments gives its own message rather than the invalid-format one.
    QTest::newRow("missing argument")
        << u"%s-%s"_s << QVariantList { u"a"_s } << u"No argument for format '%s-%s'"_s;
}

void TestTexts::formatErrors()
{
    QFETCH(QString, format);
    QFETCH(QVariantList, args);
    QFETCH(QString, message);
    try {
        Format(format, args);
        QFAIL("no exception");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), message);
    }
}

void TestTexts::varToStr_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    const QDate date(2024, 1, 2);
    QTest::newRow("invalid") << QVariant() << u""_s;
    // Null variants that still carry a type give empty text, just like an invalid one.
    QTest::newRow("typed null text") << QVariant(QMetaType::fromType<QString>()) << u""_s;
    QTest::newRow("typed null integer") << QVariant(QMetaType::fromType<int>()) << u""_s;
    QTest::newRow("text") << QVariant(QStringLiteral("商品")) << QStringLiteral("商品");
    QTest::newRow("integer") << QVariant(-17) << u"-17"_s;
    QTest::newRow("64-bit integer") << QVariant(qlonglong(9000000000)) << u"9000000000"_s;
    QTest::newRow("boolean") << QVariant(true) << u"True"_s;
    QTest::newRow("date") << QVariant(date) << u"2024-01-02"_s;
    QTest::newRow("time") << QVariant(QTime(9, 5, 7)) << u"09:05:07"_s;
    // Milliseconds are dropped from times.
    QTest::newRow("time with milliseconds") << QVariant(QTime(13, 0, 0, 250)) << u"13:00:00"_s;
    QTest::newRow("date and time") << QVariant(QDateTime(date, QTime(14, 3, 4))) << u"2024-01-02 14:03:04"_s;
    // A date and time at midnight prints as the date alone.
    QTest::newRow("date and midnight") << QVariant(QDateTime(date, QTime(0, 0))) << u"2024-01-02"_s;
    QTest::newRow("real") << QVariant(-2.5) << u"-2.5"_s;
    QTest::newRow("tenth") << QVariant(0.1) << u"0.1"_s;
    // Reals keep 15 significant digits: one third gives fifteen threes.
    QTest::newRow("third") << QVariant(1.0 / 3) << u"0.333333333333333"_s;
    QTest::newRow("whole real") << QVariant(100.0) << u"100"_s;
    QTest::newRow("fifteen digits") << QVariant(123456789012345.0) << u"123456789012345"_s;
    // With 16 digits before the point the text switches to an exponent and rounds to 15
    // significant digits: 1234567890123456 gives 1.23456789012346E15.
    QTest::newRow("sixteen digits") << QVariant(1234567890123456.0) << u"1.23456789012346E15"_s;
    // 1.23456789012344 is followed by a 5, a decimal tie, which rounds away from zero to
    // 1.23456789012345.
    QTest::newRow("tie rounds away from zero") << QVariant(-1234567890123445.0) << u"-1.23456789012345E15"_s;
    // Subnormal reals still get 15 significant digits and a plain exponent.
    QTest::newRow("subnormal") << QVariant(8.2182567240519919e-310) << u"8.21825672405199E-310"_s;
    QTest::newRow("large") << QVariant(1e20) << u"1E20"_s;
    // 0.0001 stays in fixed form while 1.5e-7 switches to exponent form.
    QTest::newRow("small fixed") << QVariant(0.0001) << u"0.0001"_s;
    QTest::newRow("small scientific") << QVariant(1.5e-7) << u"1.5E-7"_s;
    QTest::newRow("zero") << QVariant(0.0) << u"0"_s;
}

void TestTexts::varToStr()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(VarToStr(value), expected);
}

void TestTexts::varToInt_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("invalid") << QVariant() << 0;
    QTest::newRow("typed null") << QVariant(QMetaType::fromType<int>()) << 0;
    QTest::newRow("integer") << QVariant(42) << 42;
    // Text is parsed, and a leading space is accepted.
    QTest::newRow("text") << QVariant(QStringLiteral(" -12")) << -12;
    // Reals round half to even: 2.5 gives 2 and 3.5 gives 4.
    QTest::newRow("half rounds to even down") << QVariant(2.5) << 2;
    QTest::newRow("half rounds to even up") << QVariant(3.5) << 4;
    QTest::newRow("boolean") << QVariant(true) << 1;
}

void TestTexts::varToInt()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(VarToInt(value), expected);
}

void TestTexts::varToIntRaisesForText()
{
    try {
        VarToInt(QVariant(QStringLiteral("abc")));
        QFAIL("no exception");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    // 1 shifted left by 40 does not fit an int and raises as well.
    QVERIFY_THROWS_EXCEPTION(Exception, VarToInt(QVariant(qlonglong(1) << 40)));
}

QTEST_GUILESS_MAIN(TestTexts)
#include "TestTexts.moc"

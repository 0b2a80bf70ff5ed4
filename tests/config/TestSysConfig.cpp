/*
 * Tests TSysConfig, the reader of the configuration file that names the working section, menu
 * entries, table lists and SQL statements. accessor runs one named getter per row against a file
 * written by CfgFiles. It expects either a value or an Exception with a given message.
 * checkConfigFile covers the check of the whole file. The remaining slots cover a missing file,
 * re-reading after edits, the default file location and the process-wide instance returned by
 * SysConfig.
 */
#include "base/Exception.h"
#include "base/Helpers.h"
#include "config/TSysConfig.h"
#include "tests/config/CfgFiles.h"

#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Accessor = std::function<QString(const TSysConfig&)>;

// Turns a bool into text so that boolean getters fit the string table.
QString text(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// Accessors by the name a table row gives, with their arguments.
const QHash<QString, Accessor>& accessors()
{
    // Built once, on first use. Every getter's result is converted to QString so rows compare
    // text; numbers go through QString::number.
    static const QHash<QString, Accessor> calls = {
        { u"GetConfigSection"_s, [](const TSysConfig& c) { return c.GetConfigSection(); } },
        { u"GetApplicationTitle"_s, [](const TSysConfig& c) { return c.GetApplicationTitle(); } },
        { u"GetBaseInfoMenuItems"_s, [](const TSysConfig& c) { return c.GetBaseInfoMenuItems(); } },
        { u"GetBaseInfoMaxLevels"_s, [](const TSysConfig& c) { return c.GetBaseInfoMaxLevels(); } },
        { u"GetBaseInfoTableName(1)"_s, [](const TSysConfig& c) { return c.GetBaseInfoTableName(1); } },
        { u"GetBaseInfoTableName(2)"_s, [](const TSysConfig& c) { return c.GetBaseInfoTableName(2); } },
        { u"GetBaseInfoMaxLevel(1)"_s,
            [](const TSysConfig& c) { return QString::number(c.GetBaseInfoMaxLevel(1)); } },
        { u"GetBaseInfoMaxLevel(2)"_s,
            [](const TSysConfig& c) { return QString::number(c.GetBaseInfoMaxLevel(2)); } },
        { u"GetBaseInfoMaxLevel(7)"_s,
            [](const TSysConfig& c) { return QString::number(c.GetBaseInfoMaxLevel(7)); } },
        { u"GetGridColumnHeaders(t_goods)"_s,
            [](const TSysConfig& c) { return c.GetGridColumnHeaders(u"t_goods"_s); } },
        { u"GetGridColumnFieldNames(t_goods)"_s,
            [](const TSysConfig& c) { return c.GetGridColumnFieldNames(u"t_goods"_s); } },
        { u"GetSelectRootNodeSQL"_s, [](const TSysConfig& c) { return c.GetSelectRootNodeSQL(); } },
        { u"GetCommonFieldNames(t_goods)"_s,
            [](const TSysConfig& c) { return c.GetCommonFieldNames(u"t_goods"_s); } },
        { u"GetCommonFieldName(t_goods,1)"_s,
            [](const TSysConfig& c) { return c.GetCommonFieldName(u"t_goods"_s, 1); } },
        { u"GetCommonFieldName(t_goods,5)"_s,
            [](const TSysConfig& c) { return c.GetCommonFieldName(u"t_goods"_s, 5); } },
        { u"GetSelectNodesByIDSQL(t_goods)"_s,
            [](const TSysConfig& c) { return c.GetSelectNodesByIDSQL(u"t_goods"_s); } },
        { u"GetSelectNodesByParentIDSQL"_s,
            [](const TSysConfig& c) { return c.GetSelectNodesByParentIDSQL(); } },
        { u"GetBaseInfoMoveNodeProcedure"_s,
            [](const TSysConfig& c) { return c.GetBaseInfoMoveNodeProcedure(); } },
        { u"GetBaseInfoMoveNodeErrorMessage(-3)"_s,
            [](const TSysConfig& c) { return c.GetBaseInfoMoveNodeErrorMessage(-3); } },
        { u"GetBaseInfoMoveNodeErrorMessage(2)"_s,
            [](const TSysConfig& c) { return c.GetBaseInfoMoveNodeErrorMessage(2); } },
        { u"GetSupportNotLeafNode"_s, [](const TSysConfig& c) { return text(c.GetSupportNotLeafNode()); } },
    };
    return calls;
}

// "%1" in an expected error stands for the file's path.
const QString EmptyValue = u"配置文件“%1”[%2]中“%3”的值不能为空"_s;

} // namespace

class TestSysConfig : public QObject {
    Q_OBJECT

private slots:
    void accessor_data();
    void accessor();
    void checkConfigFile_data();
    void checkConfigFile();
    void missingFileIsReportedByTheCheckOnly();
    void editsAreSeenByTheNextRead();
    void defaultFileIsBesideTheExecutable();
    void processInstanceCanBePointedAtAFile();
};

void TestSysConfig::accessor_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    // Rows build errors with EmptyValue.arg("%1", ...), keeping the path placeholder for accessor
    // to fill once the file exists; an empty error means the call must succeed.
    QTest::addColumn<QString>("error");

    // sections
    QTest::newRow("no System section: keys are looked for in System")
        << u"[Goods]\nApplicationTitle=商品\n"_s << u"GetApplicationTitle"_s << u"Ledgerine基本信息搬移工具"_s
        << QString();
    // With no ConfigSection, values come from System; the previous row shows that a title in
    // another section is not used, which leaves the built-in default.
    QTest::newRow("System is the working section by default")
        << u"[System]\nApplicationTitle=搬移工具\n"_s << u"GetApplicationTitle"_s << u"搬移工具"_s
        << QString();
    // ConfigSection switches every read to the named section, so System's own title A is not used.
    QTest::newRow("ConfigSection names the working section")
        << u"[System]\nConfigSection=Work\nApplicationTitle=A\n[Work]\nApplicationTitle=B\n"_s
        << u"GetApplicationTitle"_s << u"B"_s << QString();
    // Once another section is in force, a getter's key in System is treated as missing, and the
    // error names Work.
    QTest::newRow("keys of System are ignored when another section is in force")
        << u"[System]\nConfigSection=Work\nSelectRootNodeSQL=select 1\n[Work]\nApplicationTitle=B\n"_s
        << u"GetSelectRootNodeSQL"_s << QString()
        << EmptyValue.arg(u"%1"_s, u"Work"_s, u"SelectRootNodeSQL"_s);
    QTest::newRow("ConfigSection trimmed")
        << u"[System]\nConfigSection=  Work \t\n"_s << u"GetConfigSection"_s << u"Work"_s << QString();
    // A ConfigSection of blanks trims to empty and fails every getter, even one whose own key has
    // a value.
    QTest::newRow("ConfigSection empty fails every read")
        << u"[System]\nConfigSection=  \nApplicationTitle=A\n"_s << u"GetApplicationTitle"_s << QString()
        << EmptyValue.arg(u"%1"_s, u"System"_s, u"ConfigSection"_s);
    // Section names, key names and the ConfigSection value all match without regard to case.
    QTest::newRow("names match without regard to case")
        << u"[system]\nconfigsection=work\n[WORK]\nAPPLICATIONTITLE=T\n"_s << u"GetApplicationTitle"_s
        << u"T"_s << QString();
    // As the row's name says, the encoded section name contains the byte of "]", yet the header
    // must not end at that byte.
    QTest::newRow("section name holding the byte of ]")
        << u"[System]\nConfigSection=俔库\n[俔库]\nApplicationTitle=T\n"_s << u"GetApplicationTitle"_s
        << u"T"_s << QString();
    // The later [w] adds its keys to W, even with an unrelated section in between.
    QTest::newRow("a later section of the same name adds to it")
        << u"[System]\nConfigSection=W\n[W]\nApplicationTitle=A\n[Other]\n[w]\nSelectRootNodeSQL=S\n"_s
        << u"GetSelectRootNodeSQL"_s << u"S"_s << QString();

    // values
    QTest::newRow("value trimmed") << u"[System]\nApplicationTitle = \t 搬移 工具 \t \n"_s
                                   << u"GetApplicationTitle"_s << u"搬移 工具"_s << QString();
    // Of two equal keys the first is kept; in the next row, a line starting with ";" is a comment,
    // which leaves the default title.
    QTest::newRow("first of two equal keys") << u"[System]\nApplicationTitle=A\nApplicationTitle=B\n"_s
                                             << u"GetApplicationTitle"_s << u"A"_s << QString();
    QTest::newRow("comment line") << u"[System]\n;ApplicationTitle=A\n"_s << u"GetApplicationTitle"_s
                                  << u"Ledgerine基本信息搬移工具"_s << QString();
    // Only the first "=" separates the key from the value.
    QTest::newRow("equals sign inside the value")
        << u"[System]\nSelectRootNodeSQL=select * from %s where ParId='00000'\n"_s
        << u"GetSelectRootNodeSQL"_s << u"select * from %s where ParId='00000'"_s << QString();
    // A required key without a default raises the empty-value message when it is absent.
    QTest::newRow("required key missing") << u"[System]\n"_s << u"GetBaseInfoMenuItems"_s << QString()
                                          << EmptyValue.arg(u"%1"_s, u"System"_s, u"BaseInfoMenuItems"_s);
    // A default covers only absence; a key that is present but empty still fails.
    QTest::newRow("required key with default present but empty")
        << u"[System]\nApplicationTitle=\n"_s << u"GetApplicationTitle"_s << QString()
        << EmptyValue.arg(u"%1"_s, u"System"_s, u"ApplicationTitle"_s);
    // BaseInfoMaxLevels is optional, so an empty value gives empty text and no error.
    QTest::newRow("optional list empty")
        << u"[System]\nBaseInfoMaxLevels=\n"_s << u"GetBaseInfoMaxLevels"_s << QString() << QString();

    // lists
    QTest::newRow("table name trimmed") << u"[System]\nBaseInfoTableNames=t_goods, \" t_ptype \"\n"_s
                                        << u"GetBaseInfoTableName(1)"_s << u"t_ptype"_s << QString();
    // Indexes start at zero while messages count from one, so index 2 reports the 3rd entry.
    QTest::newRow("table index beyond the list")
        << u"[System]\nBaseInfoTableNames=t_goods,t_ptype\n"_s << u"GetBaseInfoTableName(2)"_s << QString()
        << u"配置中找不到第 3 个基本信息菜单项对应表名"_s;
    // Without BaseInfoMaxLevels, every index gets 10, even one as high as 7.
    QTest::newRow("max levels absent")
        << u"[System]\n"_s << u"GetBaseInfoMaxLevel(7)"_s << u"10"_s << QString();
    // Entries are trimmed before conversion, so " 5" gives 5.
    QTest::newRow("max level of an entry")
        << u"[System]\nBaseInfoMaxLevels=3, 5\n"_s << u"GetBaseInfoMaxLevel(1)"_s << u"5"_s << QString();
    QTest::newRow("max level index beyond the list")
        << u"[System]\nBaseInfoMaxLevels=3,5\n"_s << u"GetBaseInfoMaxLevel(2)"_s << QString()
        << u"配置中找不到第 3 个基本信息菜单项对应最多级"_s;
    // An entry that is no integer raises an error quoting it.
    QTest::newRow("max level no integer")
        << u"[System]\nBaseInfoMaxLevels=3,五\n"_s << u"GetBaseInfoMaxLevel(1)"_s << QString()
        << u"'五' is not a valid integer value"_s;
    QTest::newRow("common fields fall back to the general list")
        << u"[System]\nCommonFieldNames=a,b,c,d,e\n"_s << u"GetCommonFieldNames(t_goods)"_s << u"a,b,c,d,e"_s
        << QString();
    // The table's own key is found regardless of the case of both the key and the table name, and
    // it wins over the general list.
    QTest::newRow("common fields of the table win")
        << u"[System]\nCommonFieldNames=a,b,c,d,e\ncommonfieldnames_T_GOODS=v,w,x,y,z\n"_s
        << u"GetCommonFieldNames(t_goods)"_s << u"v,w,x,y,z"_s << QString();
    // With neither list, the error names the general key.
    QTest::newRow("common fields: neither list")
        << u"[System]\n"_s << u"GetCommonFieldNames(t_goods)"_s << QString()
        << EmptyValue.arg(u"%1"_s, u"System"_s, u"CommonFieldNames"_s);
    // Quoted entries are trimmed after unquoting, so "  b  " becomes b.
    QTest::newRow("common field trimmed") << u"[System]\nCommonFieldNames=a,\"  b  \",c,d,e\n"_s
                                          << u"GetCommonFieldName(t_goods,1)"_s << u"b"_s << QString();
    // Index 5 of five fields reports the 6th.
    QTest::newRow("common field index beyond the list")
        << u"[System]\nCommonFieldNames=a,b,c,d,e\n"_s << u"GetCommonFieldName(t_goods,5)"_s << QString()
        << u"配置中找不到第 6 个基本信息公共字段名"_s;
    // Without a key for the table, the general SelectNodesByIDSQL is used.
    QTest::newRow("node by id falls back to the general statement")
        << u"[System]\nSelectNodesByIDSQL=select %s %s\n"_s << u"GetSelectNodesByIDSQL(t_goods)"_s
        << u"select %s %s"_s << QString();
    // Grid headers have no general fallback; a key for another table does not help, and the error
    // names the missing table key.
    QTest::newRow("grid headers of the table missing")
        << u"[System]\nGridColumnHeaders_t_ptype=a\n"_s << u"GetGridColumnHeaders(t_goods)"_s << QString()
        << EmptyValue.arg(u"%1"_s, u"System"_s, u"GridColumnHeaders_t_goods"_s);

    // move procedure texts
    QTest::newRow("error text unknown") << u"[System]\n"_s << u"GetBaseInfoMoveNodeErrorMessage(-3)"_s
                                        << u"详情未知\r（错误号 -3）"_s << QString();
    // The message key uses the number without its sign, so -3 reads
    // BaseInfoMoveNodeErrorMessage_3; the signed number follows the text after a carriage return.
    QTest::newRow("error text configured")
        << u"[System]\nBaseInfoMoveNodeErrorMessage_3=目标节点不存在\n"_s
        << u"GetBaseInfoMoveNodeErrorMessage(-3)"_s << u"目标节点不存在\r（错误号 -3）"_s << QString();
    // A positive 2 reads the _2 key, and the number appears without a sign.
    QTest::newRow("error text of a positive number")
        << u"[System]\nBaseInfoMoveNodeErrorMessage_2=二\n"_s << u"GetBaseInfoMoveNodeErrorMessage(2)"_s
        << u"二\r（错误号 2）"_s << QString();
    // A configured but empty message text fails instead of falling back to the unknown text.
    QTest::newRow("error text present but empty")
        << u"[System]\nBaseInfoMoveNodeErrorMessage_3=\n"_s << u"GetBaseInfoMoveNodeErrorMessage(-3)"_s
        << QString() << EmptyValue.arg(u"%1"_s, u"System"_s, u"BaseInfoMoveNodeErrorMessage_3"_s);
    QTest::newRow("not-leaf support absent")
        << u"[System]\n"_s << u"GetSupportNotLeafNode"_s << u"false"_s << QString();
    // After trimming, only Y, y or 是 count as support; the word yes does not.
    QTest::newRow("not-leaf support yes") << u"[System]\nBaseInfoMoveNodeProcedureSupportNotLeafNode=yes\n"_s
                                          << u"GetSupportNotLeafNode"_s << u"false"_s << QString();
    QTest::newRow("not-leaf support Y") << u"[System]\nBaseInfoMoveNodeProcedureSupportNotLeafNode=Y\n"_s
                                        << u"GetSupportNotLeafNode"_s << u"true"_s << QString();
    QTest::newRow("not-leaf support y with blanks")
        << u"[System]\nBaseInfoMoveNodeProcedureSupportNotLeafNode=  y  \n"_s << u"GetSupportNotLeafNode"_s
        << u"true"_s << QString();
    QTest::newRow("not-leaf support 是") << u"[System]\nBaseInfoMoveNodeProcedureSupportNotLeafNode=是\n"_s
                                         << u"GetSupportNotLeafNode"_s << u"true"_s << QString();
}

void TestSysConfig::accessor()
{
    QFETCH(QString, file);
    QFETCH(QString, call);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    CfgFiles files;
    // The file is written before the config is built, so it is there from the first read.
    const TSysConfig config(files.Write(file));
    // A row naming a getter that is not in the table fails here and shows the name.
    QVERIFY2(accessors().contains(call), qPrintable(call));
    try {
        const QString value = accessors()[call](config);
        // Reached only on success; a row expecting an error fails and shows the value that was
        // read.
        QVERIFY2(error.isEmpty(), qPrintable(u"no error, read "_s + value));
        QCOMPARE(value, expected);
    } catch (const Exception& e) {
        // The path placeholder is filled only when the message has one; the index and integer
        // messages carry no path.
        QCOMPARE(e.message(), error.contains(u"%1"_s) ? error.arg(config.FileName()) : error);
    }
}

void TestSysConfig::checkConfigFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    QTest::newRow("all values present")
        << u"[System]\nApplicationTitle=T\nBaseInfoMenuItems=商品,往来单位\n"_s << QString();
    // The check reports any empty value in the working section, even for an optional key that the
    // getter itself accepts.
    QTest::newRow("empty optional value in the working section")
        << u"[System]\nApplicationTitle=T\nBaseInfoMaxLevels=\n"_s
        << EmptyValue.arg(u"%1"_s, u"System"_s, u"BaseInfoMaxLevels"_s);
    // Keys that no getter reads are checked too, and the first empty one in file order is the one
    // reported.
    QTest::newRow("first empty value in file order")
        << u"[System]\nB=\nA=\n"_s << EmptyValue.arg(u"%1"_s, u"System"_s, u"B"_s);
    // Empty values outside the section in force are not checked.
    QTest::newRow("empty value outside the working section")
        << u"[System]\nConfigSection=Work\nA=\n[Work]\nB=1\n"_s << QString();
    // A value of blanks and a tab counts as empty.
    QTest::newRow("empty value in the section in force")
        << u"[System]\nConfigSection=Work\n[Work]\nB=1\nC= \t\n"_s
        << EmptyValue.arg(u"%1"_s, u"Work"_s, u"C"_s);
    QTest::newRow("empty ConfigSection")
        << u"[System]\nConfigSection=\n"_s << EmptyValue.arg(u"%1"_s, u"System"_s, u"ConfigSection"_s);
    // An existing but empty file passes the check.
    QTest::newRow("empty file") << QString() << QString();
}

void TestSysConfig::checkConfigFile()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    CfgFiles files;
    const TSysConfig config(files.Write(file));
    try {
        config.CheckConfigFile();
        QVERIFY2(error.isEmpty(), "no error");
    } catch (const Exception& e) {
        // Error rows carry the path placeholder, filled here with the config's file name.
        QCOMPARE(e.message(), error.arg(config.FileName()));
    }
}

void TestSysConfig::missingFileIsReportedByTheCheckOnly()
{
    CfgFiles files;
    // Path() names a file that has not been written, so the config starts without a file.
    const TSysConfig config(files.Path());
    // Getters treat a missing file as empty and return defaults; only CheckConfigFile reports that
    // the file is missing.
    QCOMPARE(config.GetApplicationTitle(), u"Ledgerine基本信息搬移工具"_s);
    try {
        config.CheckConfigFile();
        QFAIL("no exception");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), u"配置文件“%1”不存在"_s.arg(files.Path()));
    }
}

void TestSysConfig::editsAreSeenByTheNextRead()
{
    CfgFiles files;
    const TSysConfig config(files.Path());
    QCOMPARE(config.GetApplicationTitle(), u"Ledgerine基本信息搬移工具"_s);
    // The const config sees the edit on its next read, with no refresh call.
    files.Write(u"[System]\nApplicationTitle=甲\n"_s);
    QCOMPARE(config.GetApplicationTitle(), u"甲"_s);
    // same size, same second
    files.Write(u"[System]\nApplicationTitle=乙\n"_s);
    // Both titles have the same length, so the file's size and its time to the second stay the
    // same; the new text must still be read.
    QCOMPARE(config.GetApplicationTitle(), u"乙"_s);
    // an old file, then an edit that keeps its size and gets an old time stamp again
    QFile file(files.Path());
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    // Moving the time stamp an hour back with the content unchanged must not lose the value.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(config.GetApplicationTitle(), u"乙"_s);
    files.Write(u"[System]\nApplicationTitle=丙\n"_s);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    // After a rewrite of the same size, the old time stamp is restored, leaving size and time as
    // they were; the new text must still be read.
    QCOMPARE(config.GetApplicationTitle(), u"丙"_s);
    QVERIFY(QFile::remove(files.Path()));
    // Once the file is deleted, the getters return defaults again.
    QCOMPARE(config.GetApplicationTitle(), u"Ledgerine基本信息搬移工具"_s);
}

void TestSysConfig::defaultFileIsBesideTheExecutable()
{
    // The default constructor uses Movedata.cfg beside the executable; GetExeFolder gives the same
    // folder with its separator already appended.
    QCOMPARE(TSysConfig().FileName(), QCoreApplication::applicationDirPath() + u"/Movedata.cfg"_s);
    // Runs before the last slot repoints the process instance, so the default name is still in
    // force.
    QCOMPARE(SysConfig()->FileName(), GetExeFolder() + u"Movedata.cfg"_s);
}

void TestSysConfig::processInstanceCanBePointedAtAFile()
{
    CfgFiles files;
    // SetSysConfigFileName points the process instance at the written file, and its getters then
    // read that file.
    SetSysConfigFileName(files.Write(u"[System]\nApplicationTitle=测试\n"_s));
    QCOMPARE(SysConfig()->GetApplicationTitle(), u"测试"_s);
    QCOMPARE(SysConfig()->FileName(), files.Path());
}

QTEST_GUILESS_MAIN(TestSysConfig)
#include "TestSysConfig.moc"

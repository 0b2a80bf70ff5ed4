// Queries, stored-procedure calls, the account-set check and node moves against a real
// bksvr with the demo; the answers bksvr never gives come from a scripted fake.
#include "DataTestEnv.h"
#include "FakeAppServer.h"
#include "base/Exception.h"
#include "data/TRecordStore.h"
#include "tests/support/ScriptedMessages.h"
#include "wire/WireCodec.h"

#include <QtTest>

namespace {

const QString AccountSet = QStringLiteral("ZT001");

// One Goods row as the move tests read it: TypeId, ParId and Level.
struct Node {
    QString id, parId;
    int level = 0;
};

// Same encoding as FakeAppServer's own helper, used here for Rows and Table frames, which that
// class has no builder for.
QByteArray Encoded(const WireMessage& m)
{
    QByteArray frame;
    QString error;
    if (!WireCodec::encodeMessage(m, &frame, &error))
        qFatal("%s", qPrintable(error));
    return frame;
}

// What a provider's open answers: row packets of the given rows, then the table with
// these fields and count.
struct FakeDataSet {
    QList<QList<QVariantList>> packets;
    QStringList fields;
    qint64 count = 0;
    // For example an offset of 1 sends every Rows and Table frame with id call.id + 1.
    qint32 idOffset = 0; // answers another call's id
    // When set, the rows are followed by an Error frame for the call and no Table frame.
    QString serverError; // instead of the table

    FakeDataSet() = default;
    FakeDataSet(const QList<QList<QVariantList>>& packets, const QStringList& fields, qint64 count,
        qint32 idOffset = 0, const QString& serverError = {})
        : packets(packets)
        , fields(fields)
        , count(count)
        , idOffset(idOffset)
        , serverError(serverError)
    {
    }

    // Each packet becomes one Rows frame with the same id, followed by either the error or the
    // Table frame; for example packets {two, one} with count 3 give Rows(2 rows), Rows(1 row),
    // Table(A, B, 3).
    QList<QByteArray> Frames(const WireMessage& call) const
    {
        QList<QByteArray> frames;
        WireMessage m;
        m.id = call.id + idOffset;
        m.type = WireMessage::Type::Rows;
        for (const QList<QVariantList>& rows : packets) {
            m.rows = rows;
            frames << Encoded(m);
        }
        if (!serverError.isEmpty())
            return frames << FakeAppServer::Error(call, serverError);
        m.type = WireMessage::Type::Table;
        // The Table frame carries no rows, only the field names and the number of rows sent.
        m.rows.clear();
        m.fields = fields;
        m.rowsSent = count;
        frames << Encoded(m);
        return frames;
    }
};

} // namespace

// The metatype declaration lets FakeDataSet be used as a QTest data column.
Q_DECLARE_METATYPE(FakeDataSet)

class TestDataCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void accountSetList();
    void checkAccountSetDB();
    void twoQueriesInARow();
    void sharedRowsOutliveTheNextQuery();
    void queryWithoutRows();
    void fieldConversions();
    void failedQueryShowsOneBox();
    void queryFmt();
    void moveCodes_data();
    void moveCodes();
    void moveWorks();
    void execProcReturnsOutputs();
    void fakeProcedure_data();
    void fakeProcedure();
    void fakeDataSet_data();
    void fakeDataSet();

private:
    Node firstRow(const QString& sql);
    void expectOneError(ScriptedMessages& messages, const QString& text);

    std::unique_ptr<DataTestEnv> env;
    BksvrProcess server;
    std::unique_ptr<TdmMain> dm;
};

void TestDataCalls::initTestCase()
{
    // The env comes first so that its config files exist before the server starts and before any
    // module connects.
    env = std::make_unique<DataTestEnv>();
    QString error;
    QVERIFY2(server.start({}, &error), qPrintable(error));
}

void TestDataCalls::init()
{
    // The previous module is destroyed before the new one is made, so two connections never exist
    // at once.
    dm.reset();
    dm = env->connect(server.port(), AccountSet);
}

Node TestDataCalls::firstRow(const QString& sql)
{
    // A query without rows counts as a failure here too, so callers always receive a real row.
    if (!dm->OpenQuery(sql, dm->cdsBaseInfo))
        throw Exception(QStringLiteral("no row: ") + sql);
    TClientDataSet* ds = dm->cdsBaseInfo;
    // Level is read as an integer and the two ids as strings.
    return { ds->FieldByName(QStringLiteral("TypeId")).AsString(),
        ds->FieldByName(QStringLiteral("ParId")).AsString(),
        ds->FieldByName(QStringLiteral("Level")).AsInteger() };
}

// The text must match exactly, unlike the backup tests' pattern matching.
void TestDataCalls::expectOneError(ScriptedMessages& messages, const QString& text)
{
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, text);
    QCOMPARE(messages.shown[0].caption, DataTestEnv::ApplicationTitle);
    QCOMPARE(messages.shown[0].icon, MessageIcon::Error);
}

void TestDataCalls::accountSetList()
{
    // As the log-on reads it: a dataset of its own on "pv_sp_Open".
    QVariantList args { 0, QString() };
    // GetZt goes first, and the dataset on pv_sp_Open then reads the list it prepared.
    dm->cnNet->AppServer()->Call(QStringLiteral("GetZt"), args);
    TClientDataSet list;
    list.SetRemoteServer(dm->FRemoteServer);
    list.SetProviderName(QStringLiteral("pv_sp_Open"));
    list.Open();
    QStringList names;
    // Each entry becomes DBNAME=fullname with both parts trimmed.
    for (list.First(); !list.Eof(); list.Next())
        names << list.FieldByName(QStringLiteral("DBNAME")).AsString().trimmed() + u'='
                + list.FieldByName(QStringLiteral("fullname")).AsString().trimmed();
    QCOMPARE(names.size(), 2);
    QVERIFY(names[0].startsWith(AccountSet + u'='));
    // Longer than "ZT001=" means the full name is not empty.
    QVERIFY(names[0].size() > AccountSet.size() + 1);
}

void TestDataCalls::checkAccountSetDB()
{
    // No database name is given, so FDBName starts out empty.
    auto fresh = env->connect(server.port());
    try {
        fresh->CheckAccountSetDB(QStringLiteral("NOSUCH"));
        QFAIL("no exception");
    } catch (const Exception& e) {
        // An unknown name throws and leaves FDBName unset.
        QCOMPARE(e.message(), QStringLiteral("账套数据库“NOSUCH”不存在"));
    }
    QCOMPARE(fresh->FDBName, QString());
    // Both names pass; FDBName ends on the last one checked.
    fresh->CheckAccountSetDB(QStringLiteral("ZT002"));
    fresh->CheckAccountSetDB(AccountSet);
    QCOMPARE(fresh->FDBName, AccountSet);
    // A relative path in the name is rejected even though it ends in an existing name.
    QVERIFY_THROWS_EXCEPTION(Exception, fresh->CheckAccountSetDB(QStringLiteral("../ZT001")));
    QCOMPARE(fresh->FDBName, AccountSet); // kept after a failure
}

void TestDataCalls::twoQueriesInARow()
{
    TClientDataSet* ds = dm->cdsBaseInfo;
    QVERIFY(dm->OpenQuery(QStringLiteral("SELECT TypeId, FullName FROM Goods WHERE Level = 0"), ds));
    QCOMPARE(ds->RecordCount(), 1);
    QCOMPARE(ds->FieldByName(QStringLiteral("FullName")).AsString(), QStringLiteral("全部商品"));

    // A filter and a parameter are set first, to show that OpenQuery clears both and sets the
    // provider back to pv_qry_Open.
    ds->SetFilter(QStringLiteral("Level = 1"));
    ds->Params().append({ QStringLiteral("@p"), 1, 0 });
    QVERIFY(
        dm->OpenQuery(QStringLiteral("SELECT TypeId, Level FROM Goods WHERE Level = 1 ORDER BY TypeId"), ds));
    QCOMPARE(ds->Filter(), QString());
    QVERIFY(ds->Params().isEmpty());
    QCOMPARE(ds->ProviderName(), QStringLiteral("pv_qry_Open"));
    QVERIFY(ds->RecordCount() > 1);
    QCOMPARE(ds->FieldCount(), 2);
    // The second result has two fields only, and FullName is not one of them.
    QVERIFY_THROWS_EXCEPTION(Exception, ds->FieldByName(QStringLiteral("FullName"))); // first result gone
    int walked = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // "level" in lower case still finds the Level field, so lookup ignores case.
        QCOMPARE(ds->FieldByName(QStringLiteral("level")).AsInteger(), 1);
        ++walked;
    }
    QCOMPARE(walked, ds->RecordCount());
}

// A grid keeps showing the rows it was given while the dataset runs other queries.
void TestDataCalls::sharedRowsOutliveTheNextQuery()
{
    TClientDataSet* ds = dm->cdsBaseInfo;
    QVERIFY(dm->OpenQuery(QStringLiteral("SELECT TypeId, FullName FROM Goods WHERE Level = 0"), ds));
    // The shared store keeps the first result alive through the next query and through Close.
    const std::shared_ptr<const TRecordStore> kept = ds->SharedStore();
    QVERIFY(dm->OpenQuery(QStringLiteral("SELECT TypeId FROM Goods WHERE Level = 1"), ds));
    QVERIFY(ds->RecordCount() > 1);
    QCOMPARE(kept->RowCount(), 1);
    // Row 0, column 1 is FullName of the level-0 node.
    QCOMPARE(kept->Text(0, 1), QStringLiteral("全部商品"));
    ds->Close();
    QCOMPARE(kept->Text(0, 1), QStringLiteral("全部商品"));
}

void TestDataCalls::queryWithoutRows()
{
    TClientDataSet* ds = dm->cdsBaseInfo;
    QVERIFY(dm->OpenQuery(QStringLiteral("SELECT TypeId FROM Goods"), ds));
    // A query without rows returns false, but the dataset stays open with the new fields and no
    // records.
    QVERIFY(!dm->OpenQuery(QStringLiteral("SELECT TypeId, FullName FROM Goods WHERE TypeId = 'none'"), ds));
    QVERIFY(ds->Active());
    QCOMPARE(ds->RecordCount(), 0);
    QVERIFY(ds->Eof());
    QCOMPARE(ds->FieldCount(), 2);
    // With no current record, a field reads as an empty string.
    QCOMPARE(ds->FieldByName(QStringLiteral("FullName")).AsString(), QString());
}

void TestDataCalls::fieldConversions()
{
    TClientDataSet* ds = dm->cdsBaseInfo;
    // Each column is typed differently so the conversions can be checked one by one: NULL gives ""
    // and 0, '12' gives 12, 7 gives "7" and 2.5 gives "2.5".
    QVERIFY(dm->OpenQuery(QStringLiteral("SELECT NULL AS N, '12' AS T, 'abc' AS X, 7 AS I, 2.5 AS R"), ds));
    QCOMPARE(ds->FieldByName(QStringLiteral("N")).AsString(), QString());
    QCOMPARE(ds->FieldByName(QStringLiteral("N")).AsInteger(), 0);
    QCOMPARE(ds->FieldByName(QStringLiteral("T")).AsInteger(), 12);
    QCOMPARE(ds->FieldByName(QStringLiteral("I")).AsString(), QStringLiteral("7"));
    QCOMPARE(ds->FieldByName(QStringLiteral("R")).AsString(), QStringLiteral("2.5"));
    try {
        ds->FieldByName(QStringLiteral("X")).AsInteger();
        QFAIL("no exception");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    try {
        ds->FieldByName(QStringLiteral("Missing"));
        QFAIL("no exception");
    } catch (const Exception& e) {
        QCOMPARE(e.message(), QStringLiteral("Field 'Missing' not found"));
    }
}

void TestDataCalls::failedQueryShowsOneBox()
{
    const QString sql = QStringLiteral("SELECT NoSuchColumn FROM Goods");
    QString serverMessage;
    try {
        // OpenQuery alone throws the server's own message, which becomes part of the text expected
        // below.
        dm->OpenQuery(sql, dm->cdsBaseInfo);
        QFAIL("the server accepted a bad query");
    } catch (const Exception& e) {
        serverMessage = e.message();
    }
    QVERIFY(!serverMessage.isEmpty());

    ScriptedMessages messages;
    // QueryBaseInfo shows one box and then throws EAbort; the text is the prefix, the server
    // message, "\r(", the SQL and ")".
    QVERIFY_THROWS_EXCEPTION(EAbort, dm->QueryBaseInfo(sql));
    expectOneError(
        messages, QStringLiteral("基本信息查询失败：") + serverMessage + QStringLiteral("\r(") + sql + u')');
}

void TestDataCalls::queryFmt()
{
    ScriptedMessages messages;
    // The %s placeholders are filled in order from the list; ORDER BY makes 00001 the first child
    // of 00000.
    dm->QueryBaseInfoFmt(QStringLiteral("SELECT TypeId FROM %s WHERE ParId = '%s' ORDER BY TypeId"),
        { QStringLiteral("Goods"), QStringLiteral("00000") });
    QVERIFY(dm->cdsBaseInfo->RecordCount() > 0);
    QCOMPARE(dm->cdsBaseInfo->FieldByName(QStringLiteral("TypeId")).AsString(), QStringLiteral("00001"));
    QVERIFY(messages.shown.isEmpty());
}

void TestDataCalls::moveCodes_data()
{
    QTest::addColumn<QString>("oldId");
    QTest::addColumn<QString>("newParId");
    QTest::addColumn<QString>("message");
    // -2 is configured; -4 is not.
    QTest::newRow("configured negative code")
        << QStringLiteral("no-such-record") << QStringLiteral("00001")
        << QStringLiteral("数据搬移出错：") + DataTestEnv::Code2Text + QStringLiteral("\r（错误号 -2）");
    // A real leaf under a parent that does not exist gives -4, which has no configured text and so
    // falls back to the default message.
    QTest::newRow("unconfigured negative code") << QString() << QStringLiteral("no-such-parent")
                                                << QStringLiteral("数据搬移出错：详情未知\r（错误号 -4）");
}

void TestDataCalls::moveCodes()
{
    QFETCH(QString, oldId);
    QFETCH(QString, newParId);
    QFETCH(QString, message);
    // A childless leaf at level 3, chosen by ORDER BY so every run picks the same one.
    const Node leaf
        = firstRow(QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE HasChild = 0 AND Level = 3 "
                                  "ORDER BY TypeId LIMIT 1"));
    ScriptedMessages messages;
    QVERIFY_THROWS_EXCEPTION(EAbort,
        dm->MoveBaseInfoNode(
            QStringLiteral("Goods"), oldId.isEmpty() ? leaf.id : oldId, leaf.parId, newParId, 2));
    expectOneError(messages, message);
    // After the failed move the leaf keeps its old parent.
    QCOMPARE(
        firstRow(QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE TypeId = '%1'").arg(leaf.id))
            .parId,
        leaf.parId);
}

void TestDataCalls::moveWorks()
{
    const Node leaf
        = firstRow(QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE HasChild = 0 AND Level = 3 "
                                  "AND TypeId NOT LIKE '99999%' ORDER BY TypeId LIMIT 1"));
    const Node target = firstRow(
        QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE HasChild = 1 AND Level = 1 "
                       "AND TypeId NOT LIKE '99999%' AND TypeId <> '%1' ORDER BY TypeId DESC LIMIT 1")
            .arg(leaf.parId));
    ScriptedMessages messages;
    // The new level is the target's level plus one; for example a level-1 target puts the leaf on
    // level 2.
    dm->MoveBaseInfoNode(QStringLiteral("Goods"), leaf.id, leaf.parId, target.id, target.level + 1);
    QVERIFY(messages.shown.isEmpty());
    const Node moved
        = firstRow(QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE TypeId = '%1'").arg(leaf.id));
    QCOMPARE(moved.parId, target.id);
    QCOMPARE(moved.level, target.level + 1);
    QString output;
    // The server's check must return 0 after the move.
    QCOMPARE(server.check(&output), 0);
}

void TestDataCalls::execProcReturnsOutputs()
{
    const Node leaf
        = firstRow(QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE HasChild = 0 AND Level = 2 "
                                  "AND TypeId NOT LIKE '99999%' ORDER BY TypeId LIMIT 1"));
    const Node target = firstRow(QStringLiteral("SELECT TypeId, ParId, Level FROM Goods WHERE Level = 0"));
    // The six parameters are given in the order the move procedure takes them; @szNewID goes in
    // empty and comes back filled.
    TGParamObject params;
    params.SetParam(QStringLiteral("@szDBName"), QStringLiteral("Goods"));
    params.SetParam(QStringLiteral("@szOldId"), leaf.id);
    params.SetParam(QStringLiteral("@szOldParId"), leaf.parId);
    params.SetParam(QStringLiteral("@szNewParid"), target.id);
    params.SetParam(QStringLiteral("@NewLeveal"), 1);
    params.SetParam(QStringLiteral("@szNewID"), QStringLiteral(""));
    // The ";1" suffix is appended to the procedure name, as MoveBaseInfoNode does.
    QCOMPARE(dm->ExecProc(DataTestEnv::MoveProcedure + QStringLiteral(";1"), params), 0);
    // The returned outputs update the existing parameters in place, so there are still six.
    QCOMPARE(params.Count, 6);
    QCOMPARE(params.AsString(QStringLiteral("@szNewID")), leaf.id);
}

void TestDataCalls::fakeProcedure_data()
{
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QVariant>("outputs");
    QTest::addColumn<QString>("message");
    // Each output is a list starting with a name and a value; @szExtra is not among the parameters
    // sent.
    const QVariant newId
        = QVariantList { QVariantList { QStringLiteral("@szNewID"), QStringLiteral("X1"), 1, 2, 0, 0, 0 },
              QVariantList { QStringLiteral("@szExtra"), 9, 3, 2, 0, 0, 0 } };
    QTest::newRow("positive code") << QVariant(5) << QVariant() << QStringLiteral("数据搬移出错：错误号 5");
    QTest::newRow("zero with outputs") << QVariant(0) << newId << QString();
    // Without an integer result the reply counts as invalid, and the move reports that as its
    // error.
    QTest::newRow("no return code") << QVariant() << QVariant()
                                    << QStringLiteral(
                                           "数据搬移出错：后台服务器的应答无效：ExecSP 没有返回整数结果");
}

void TestDataCalls::fakeProcedure()
{
    QFETCH(QVariant, code);
    QFETCH(QVariant, outputs);
    QFETCH(QString, message);
    QList<WireMessage> calls;
    // Every call is recorded; ExecSP gets the row's code as its result and the row's outputs in
    // its third argument, and any other call gets true.
    FakeAppServer fake([&](const WireMessage& call) {
        calls.append(call);
        QVariantList args = call.args;
        if (call.operation == u"ExecSP")
            args[2] = outputs;
        return FakeAppServer::Answer { { FakeAppServer::Result(
            call, call.operation == u"ExecSP" ? code : QVariant(true), args) } };
    });
    auto fakeDm = env->connect(fake.port());
    ScriptedMessages messages;
    // An empty message marks the row that calls ExecProc directly instead of moving a node.
    if (message.isEmpty()) {
        TGParamObject params;
        params.SetParam(QStringLiteral("@szNewID"), QStringLiteral(""));
        QCOMPARE(fakeDm->ExecProc(QStringLiteral("P;1"), params), 0);
        QCOMPARE(params.Count, 2);
        QCOMPARE(params.AsString(QStringLiteral("@szNewID")), QStringLiteral("X1"));
        QCOMPARE(params.Params[1].Name, QStringLiteral("@szExtra")); // a new name goes to the end
        QCOMPARE(params.Params[1].Value, QVariant(9));
        // "@@" alone sends no parameter list at all.
        QCOMPARE(fakeDm->ExecProcArrays(QStringLiteral("P;1"), { QStringLiteral("@@") }, { 0 }, nullptr), 0);
        QVERIFY(calls.last().args[1].isNull());
        return;
    }
    // The move fails whatever the fake returns, because every row with a message gives a code
    // other than 0 or no code at all.
    QVERIFY_THROWS_EXCEPTION(EAbort,
        fakeDm->MoveBaseInfoNode(
            QStringLiteral("Goods"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), 3));
    expectOneError(messages, message);
    // What the procedure received: its configured name with ";1", the six parameters in order.
    const WireMessage& exec = calls.last();
    QCOMPARE(exec.args[0], QVariant(DataTestEnv::MoveProcedure + QStringLiteral(";1")));
    QStringList names;
    QVariantList values;
    for (const QVariant& p : exec.args[1].toList()) {
        // Each parameter descriptor is a list whose first element is the name and whose second is
        // the value.
        names << p.toList()[0].toString();
        values << p.toList()[1];
    }
    QCOMPARE(names,
        (QStringList { QStringLiteral("@szDBName"), QStringLiteral("@szOldId"), QStringLiteral("@szOldParId"),
            QStringLiteral("@szNewParid"), QStringLiteral("@NewLeveal"), QStringLiteral("@szNewID") }));
    QCOMPARE(values,
        (QVariantList { QStringLiteral("Goods"), QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("c"), 3, QStringLiteral("") }));
    // Entry 4 is @NewLeveal.
    QCOMPARE(exec.args[1].toList()[4].toList()[2], QVariant(3)); // integer type code
}

// Rows arrive packet by packet straight into the dataset's store, so every check of the whole
// data set happens after some rows are in: a failed open must still leave it closed and empty.
void TestDataCalls::fakeDataSet_data()
{
    // An empty error column means the open must succeed.
    QTest::addColumn<FakeDataSet>("answer");
    QTest::addColumn<QString>("error"); // empty: opens
    const QStringList ab { QStringLiteral("A"), QStringLiteral("B") };
    // Two rows: 1 with a text value, then 1 << 40 (1099511627776, too big for 32 bits) with a
    // null.
    const QList<QVariantList> two { { 1, QStringLiteral("一") }, { qlonglong(1) << 40, QVariant() } };
    const QList<QVariantList> one { { 2.5, true } };
    // Three rows in two packets, with a count of 3: this opens.
    QTest::newRow("two packets") << FakeDataSet { { two, one }, ab, 3 } << QString();
    // No rows with a count of 0 still opens, with the fields and no records.
    QTest::newRow("no rows") << FakeDataSet { {}, ab, 0 } << QString();
    // Three rows arrive but the table counts 4, so the open must fail.
    QTest::newRow("fewer rows than counted") << FakeDataSet { { two, one }, ab,
        4 } << QStringLiteral("“pv_qry_Open”的数据不完整：应有 4 行，收到 3 行");
    QTest::newRow("more rows than counted") << FakeDataSet { { two, one }, ab,
        2 } << QStringLiteral("“pv_qry_Open”的数据不完整：应有 2 行，收到 3 行");
    QTest::newRow("rows wider than the fields") << FakeDataSet { { two }, { QStringLiteral("A") }, 2 }
                                                << QStringLiteral("“pv_qry_Open”的数据行与字段数不符");
    QTest::newRow("packets of different widths")
        << FakeDataSet { { { { 1 } }, two }, ab, 3 } << QStringLiteral("“pv_qry_Open”的数据行与字段数不符");
    QTest::newRow("rows of another call")
        << FakeDataSet { { two }, ab, 2, 1 } << QStringLiteral("应答与请求不符");
    QTest::newRow("server error after rows")
        << FakeDataSet { { two }, ab, 2, 0, QStringLiteral("磁盘已满") } << QStringLiteral("磁盘已满");
}

void TestDataCalls::fakeDataSet()
{
    QFETCH(FakeDataSet, answer);
    QFETCH(QString, error);
    // The first open gets a good table, so a failed second open cannot pass for one that
    // merely kept nothing.
    const FakeDataSet first { { { { 7, QStringLiteral("x") } } },
        { QStringLiteral("C"), QStringLiteral("D") }, 1 };
    // The first pv_qry_Open is answered with the good table and every later one with the row's
    // answer.
    int opens = 0;
    FakeAppServer fake([&](const WireMessage& call) {
        if (call.operation == u"pv_qry_Open")
            return FakeAppServer::Answer { (opens++ == 0 ? first : answer).Frames(call) };
        // Any other call gets 0 with its arguments echoed back.
        return FakeAppServer::Answer { { FakeAppServer::Result(call, QVariant(0), call.args) } };
    });
    auto fakeDm = env->connect(fake.port());
    TClientDataSet* ds = fakeDm->cdsBaseInfo;
    QVERIFY(fakeDm->OpenQuery(QStringLiteral("SELECT 1"), ds));
    if (error.isEmpty()) {
        // An open with zero rows returns false, so the result must follow whether the count is
        // above 0.
        QCOMPARE(fakeDm->OpenQuery(QStringLiteral("SELECT 2"), ds), answer.count > 0);
        QCOMPARE(ds->Store().FieldNames(), answer.fields);
        QCOMPARE(ds->RecordCount(), int(answer.count));
        // After a good open the store holds every row it was told to expect.
        QVERIFY(ds->Store().Complete());
        int row = 0;
        // Values are compared in arrival order across packets: row 0 is the first of the first
        // packet.
        for (const QList<QVariantList>& packet : std::as_const(answer.packets)) {
            for (const QVariantList& values : packet) {
                for (int f = 0; f < values.size(); ++f)
                    QCOMPARE(ds->Store().Value(row, f), values[f]);
                ++row;
            }
        }
        return;
    }
    try {
        fakeDm->OpenQuery(QStringLiteral("SELECT 2"), ds);
        QFAIL("no exception");
    } catch (const Exception& e) {
        // Containment rather than equality, because the exception may add context around the
        // expected text.
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
    // A failed open closes the dataset and drops both the first table and any rows already
    // received.
    QVERIFY(!ds->Active());
    QCOMPARE(ds->RecordCount(), 0);
    QCOMPARE(ds->FieldCount(), 0);
    QCOMPARE(ds->Store().RowCount(), 0);
    QVERIFY(ds->Store().Complete()); // no cells left behind
}

QTEST_MAIN(TestDataCalls)
#include "TestDataCalls.moc"

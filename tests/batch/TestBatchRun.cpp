// nodeshift-batch run as the operator runs it, against a real bksvr on the demo: a dry run of good
// and bad lines reports exactly the bad ones and moves nothing; a clean plan lands line by line, in
// one batch of the history, after a backup, with `bksvr --check` passing; a server killed halfway
// leaves a plan that a second run completes; encodings; --keep-going; the report; exit codes.
#include "server/SqliteConnection.h"
#include "server/SqliteStatement.h"
#include "tests/support/BksvrProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Account set named with --account-set on every run; query opens the database file of the same
// name in the server's data folder.
const QString AccountSet = u"ZT001"_s;

// code stays -1 when the tool does not finish in time or does not exit normally.
struct RunResult {
    int code = -1;
    QString out;
    QString err;
};

// A server on a copy of the demo, and a configuration folder for the batch tool beside it.
class BatchFixture {
public:
    // Starts the server with no extra arguments, then copies the demo's Movedata.cfg into the
    // temporary folder and writes the server's client configuration beside it, in the folder that
    // --config-dir names. Returns false only when the server fails to start.
    bool start(QString* error)
    {
        if (!server.start({}, error))
            return false;
        QFile::copy(QStringLiteral(NS_DEMO_DIR "/Movedata.cfg"), dir.filePath(u"Movedata.cfg"_s));
        writeServerConfig();
        return true;
    }

    // The kill test calls this again after restarting the server, so the file holds the restarted
    // server's clientConfig(). A failing QVERIFY here returns only from this helper.
    void writeServerConfig()
    {
        QFile config(dir.filePath(u"CONFIG.CFG"_s));
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(server.clientConfig());
    }

    // Replaces any earlier plan of the same name; a plan that cannot be written in full stops the
    // whole test program through qFatal. Returns the plan's full path.
    QString writePlan(const QByteArray& bytes, const QString& name = u"plan.csv"_s)
    {
        QFile plan(dir.filePath(name));
        if (!plan.open(QIODevice::WriteOnly | QIODevice::Truncate) || plan.write(bytes) != bytes.size())
            qFatal("cannot write the plan");
        return plan.fileName();
    }

    // Every run names the configuration folder, the server's host and the account set first,
    // followed by the test's own arguments.
    QStringList arguments(const QStringList& extra) const
    {
        return QStringList { u"--config-dir"_s, dir.path(), u"--server"_s, server.host(), u"--account-set"_s,
            AccountSet }
        + extra;
    }

    // Starts the tool without waiting and replaces any earlier process object, so a test can act
    // while the tool runs and collect it later with finish. The path comes from the NS_BATCH
    // environment variable.
    QProcess* launch(const QStringList& extra)
    {
        process = std::make_unique<QProcess>();
        process->start(QString::fromLocal8Bit(qgetenv("NS_BATCH")), arguments(extra));
        return process.get();
    }

    // Waits up to 180000 ms, three minutes; on timeout the result keeps code -1 and empty texts.
    // The two channels are read separately after the exit, as UTF-8.
    RunResult finish()
    {
        RunResult result;
        if (!process->waitForFinished(180000))
            return result;
        result.code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.out = QString::fromUtf8(process->readAllStandardOutput());
        result.err = QString::fromUtf8(process->readAllStandardError());
        return result;
    }

    RunResult run(const QStringList& extra)
    {
        launch(extra);
        return finish();
    }

    // Reads the account set's database file directly and read-only, every column as text; an empty
    // list when the file cannot be opened.
    QList<QStringList> query(const QString& sql) const
    {
        QString error;
        auto db = SqliteConnection::open(
            server.dataDir() + u"/"_s + AccountSet + u".db"_s, SqliteConnection::ReadOnly, &error);
        QList<QStringList> rows;
        if (!db)
            return rows;
        SqliteStatement q(db->handle(), sql);
        while (q.step()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.text(i);
            rows << row;
        }
        return rows;
    }

    // First column of the first row, or an empty string when there are no rows.
    QString value(const QString& sql) const { return query(sql).value(0).value(0); }

    // Every goods row's place: id, parent, level.
    QList<QStringList> hierarchy() const
    {
        return query(u"SELECT TypeId, ParId, Level FROM Goods ORDER BY TypeId"_s);
    }

    // (parent id, level) of the goods record with this code.
    QStringList placeOf(const QString& code) const
    {
        // The code is pasted into the SQL inside quotes; value(0) gives an empty list when no
        // record has that code.
        return query(u"SELECT ParId, Level FROM Goods WHERE UserCode = '%1'"_s.arg(code)).value(0);
    }

    QString idOf(const QString& code) const
    {
        return value(u"SELECT TypeId FROM Goods WHERE UserCode = '%1'"_s.arg(code));
    }

    // The tests take the row count of MoveJournal as the number of moves made so far.
    int journalRows() const { return value(u"SELECT COUNT(*) FROM MoveJournal"_s).toInt(); }

    // Report rows without the header: line number -> outcome.
    QMap<int, QString> outcomes(const QString& reportFile) const
    {
        // An unreadable report gives an empty map. Rows are split on CRLF, the header row is
        // dropped, and each row maps its first field, the plan line number, to its tenth field,
        // the outcome.
        QFile file(reportFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QMap<int, QString> result;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (const QString& line : lines.mid(1)) {
            const QStringList fields = line.split(u',');
            result.insert(fields.value(0).toInt(), fields.value(9));
        }
        return result;
    }

    BksvrProcess server;
    QTemporaryDir dir;
    std::unique_ptr<QProcess> process;
};

// Joins the lines with CRLF, ends the last one too, and encodes UTF-8 without a byte-order mark.
QByteArray Utf8Plan(const QStringList& lines)
{
    return lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

} // namespace

class TestBatchRun : public QObject {
    Q_OBJECT

private slots:
    // F is started once and shared, so the tests that use it see each other's moves; the two tests
    // that move the most build a BatchFixture of their own.
    void initTestCase()
    {
        QString error;
        QVERIFY2(F.start(&error), qPrintable(error));
    }

    void dryRunReportsExactlyTheBadLines()
    {
        const QList<QStringList> before = F.hierarchy();
        const QString plan = F.writePlan(Utf8Plan({
            u"类别,记录,目标,方式"_s,
            u"商品,SP000001,010201,child"_s, // 2 good
            u"商品,SP999999,0102,child"_s, // 3 no such record
            u"商品,SP000002,NOPE,child"_s, // 4 no such destination
            u"商品,99999,0102,child"_s, // 5 protected record
            u"商品,SP000003,99999,child"_s, // 6 protected destination
            u"商品,010101,01010101,child"_s, // 7 into its own member
            u"商品,SP000004,01,child"_s, // 8 already there: skipped, no problem
            u"商品,SP000001,0103,child"_s, // 9 the record of line 2 again
            u"商品,0102,0201,child"_s, // 10 good: a class
            u"商品,010201,0202,child"_s, // 11 a member of the class of line 10
            u"商品,SP000005,0101,parent"_s, // 12 unknown mode
            u"水果,SP000006,01,child"_s, // 13 unknown category
            u"商品,0203,01010101,child"_s, // 14 too deep: 5 + 2 levels below it > 6
            u"Goods,0103,0201,child"_s, // 15 good, by table name
            u"商品,0201,010301,child"_s, // 16 into the class that line 15 put below it
            u"商品,SP000007,00000,sibling"_s, // 17 beside the root
            u"商品,sp002949,0202,child"_s, // 18 good: codes ignore letter case
            u"商品,0202,030102,child"_s, // 19 good: its records reach level 6
            u"商品,03,04,child"_s, // 20 too deep since line 19 put 0202 inside it
            u"商品,0301,01010101,child"_s, // 21 too deep where it stands now ...
            u"商品,01010101,0401,child"_s, // 22 ... and moved by a later line (itself refused)
        }));
        const QString report = F.dir.filePath(u"dry.csv"_s);
        // A dry run with any bad line ends with exit code 1.
        const RunResult result = F.run({ u"--plan"_s, plan, u"--dry-run"_s, u"--report"_s, report });
        QCOMPARE(result.code, 1);

        const QList<int> bad { 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 16, 17, 20, 21, 22 };
        QMap<int, QString> expected;
        for (int line = 2; line <= 22; ++line)
            expected.insert(line, bad.contains(line) ? u"有问题"_s : u"可搬移"_s);
        expected[8] = u"已在目标位置"_s;
        QCOMPARE(F.outcomes(report), expected);

        QList<int> listed;
        // Console rows are tab separated with the line number first; the summary row that starts
        // with 共 also contains the problem word and is skipped.
        for (const QString& row : result.out.split(u'\n')) {
            if (row.contains(u"有问题"_s) && !row.startsWith(u"共"_s))
                listed << row.section(u'\t', 0, 0).toInt();
        }
        QCOMPARE(listed, bad);
        // A problem caused by an earlier line names that line in its reason.
        QVERIFY2(result.out.contains(
                     u"16\t0201\t有问题\t搬移的目的节点属于被搬移对象，不能执行搬移！（因第 15 行的搬移）"_s),
            qPrintable(result.out));
        QVERIFY2(
            result.out.contains(
                u"20\t03\t有问题\t搬移后最深到第 7 级，超过了该类基本信息允许的最多级数 6（因第 18、19 行的搬移）"_s),
            qPrintable(result.out));
        QVERIFY2(result.out.contains(u"（第 22 行将搬移目标所在的分类"_s), qPrintable(result.out));
        QVERIFY(result.out.contains(u"加盟店总店商品不允许被搬移！"_s));
        // An unchanged hierarchy and an empty journal show the dry run moved nothing.
        QCOMPARE(F.hierarchy(), before);
        QCOMPARE(F.journalRows(), 0);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        // The same text in three encodings; the second record line names a destination that
        // matches no code.
        const QString text = u"# 编码测试\r\n商品,SP000010,010201,child\r\n商品,SP000011,水平仪,child\r\n"_s;
        QStringEncoder gbk("GBK");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << u"UTF-8（带 BOM）"_s;
        QTest::newRow("UTF-8") << text.toUtf8() << u"UTF-8"_s;
        QTest::newRow("GBK") << QByteArray(gbk.encode(text)) << u"GBK"_s;
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        // Each run reports the encoding by the name given in the row.
        const RunResult result = F.run({ u"--plan"_s, F.writePlan(bytes), u"--dry-run"_s });
        QVERIFY2(result.out.contains(u"编码 "_s + named), qPrintable(result.out));
        // The code 水平仪 is no code: the second line must fail the same way whatever the encoding.
        QVERIFY2(result.out.contains(u"目标“水平仪”不存在"_s), qPrintable(result.out));
        QCOMPARE(result.code, 1);
    }

    void keepGoing_data()
    {
        QTest::addColumn<bool>("keepGoing");
        QTest::addColumn<QString>("third");
        QTest::newRow("stops at the first refused line") << false << u"SP000021"_s;
        QTest::newRow("--keep-going") << true << u"SP000023"_s;
    }
    void keepGoing()
    {
        QFETCH(bool, keepGoing);
        QFETCH(QString, third);
        // F is shared by both rows, so each row moves other records; moving the same record again
        // would report it already at the destination instead of moved.
        const QString first = keepGoing ? u"SP000022"_s : u"SP000020"_s;
        // Without a header the plan's lines are numbered from 1; the middle line is the one
        // expected refused.
        const QString plan = F.writePlan(Utf8Plan({ u"商品,%1,020202,child"_s.arg(first),
            u"商品,NOSUCH,020202,child"_s, u"商品,%1,020202,child"_s.arg(third) }));
        const QString report = F.dir.filePath(u"keep.csv"_s);
        QStringList args { u"--plan"_s, plan, u"--no-backup"_s, u"--report"_s, report };
        if (keepGoing)
            args << u"--keep-going"_s;
        const RunResult result = F.run(args);
        QCOMPARE(result.code, 1);
        const QMap<int, QString> expected { { 1, u"已搬移"_s }, { 2, u"有问题"_s },
            { 3, keepGoing ? u"已搬移"_s : u"未执行"_s } };
        QCOMPARE(F.outcomes(report), expected);
        const QString target = F.idOf(u"020202"_s);
        QCOMPARE(F.placeOf(first).value(0), target);
        QCOMPARE(F.placeOf(third).value(0) == target, keepGoing);
    }

    void usageAndConnectionErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        // Each row still gets the fixture's standard arguments first, so no plan means no --plan
        // at all.
        QTest::newRow("no plan") << QStringList {} << u"--plan"_s;
        QTest::newRow("unknown option")
            << QStringList { u"--plan"_s, u"x.csv"_s, u"--fast"_s } << u"--fast"_s;
        QTest::newRow("option without its value") << QStringList { u"--plan"_s } << u"缺少取值"_s;
        QTest::newRow("missing plan file")
            << QStringList { u"--plan"_s, u"/nonexistent/plan.csv"_s } << u"无法读取计划文件"_s;
        QTest::newRow("no such account set") << QStringList { u"--plan"_s, u"PLAN"_s, u"--dry-run"_s,
            u"--account-set"_s, u"NOSUCH"_s } << u"账套数据库“NOSUCH”不存在"_s;
        QTest::newRow("missing backup folder") << QStringList { u"--plan"_s, u"PLAN"_s, u"--backup-dir"_s,
            u"/nonexistent/backups"_s } << u"【数据备份目录】找不到"_s;
    }
    void usageAndConnectionErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const QString plan = F.writePlan(Utf8Plan({ u"商品,SP000030,020202,child"_s }));
        // Arguments equal to PLAN become the written plan's path, so those rows fail later, at the
        // account set or the backup folder.
        args.replaceInStrings(u"PLAN"_s, plan);
        const QString place = F.placeOf(u"SP000030"_s).join(u'|');
        const RunResult result = F.run(args);
        // Usage and connection errors end with exit code 2, the message goes to standard error,
        // and the plan's record stays where it was.
        QCOMPARE(result.code, 2);
        QVERIFY2(result.err.contains(says), qPrintable(result.err));
        QCOMPARE(F.placeOf(u"SP000030"_s).join(u'|'), place);
    }

    void help()
    {
        // --help ends with exit code 0 and names every option and the exit codes on standard
        // output.
        const RunResult result = F.run({ u"--help"_s });
        QCOMPARE(result.code, 0);
        for (const QString& option :
            { u"--plan"_s, u"--dry-run"_s, u"--backup-dir"_s, u"--no-backup"_s, u"--keep-going"_s,
                u"--report"_s, u"--config-dir"_s, u"--server"_s, u"--account-set"_s, u"退出码"_s })
            QVERIFY2(result.out.contains(option), qPrintable(option));
    }

    void cleanPlanAppliedLineByLine()
    {
        BatchFixture f;
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
        QStringList lines;
        QList<QPair<QString, QString>> expected; // code -> code of its new parent
        const QStringList targets { u"010201"_s, u"030102"_s, u"020301"_s };
        // Fifteen records SP000100 to SP000114, zero-padded to six digits by arg, spread over the
        // three targets in turn: SP000100 to 010201, SP000101 to 030102, SP000102 to 020301, and
        // so on.
        for (int i = 0; i < 15; ++i) {
            const QString code = u"SP%1"_s.arg(100 + i, 6, 10, QChar(u'0'));
            lines << u"商品,%1,%2,child"_s.arg(code, targets[i % 3]);
            expected << qMakePair(code, targets[i % 3]);
        }
        lines << u"商品,0302,0201,child"_s; // a class with its records
        expected << qMakePair(u"0302"_s, u"0201"_s);
        lines << u"商品,SP000200,020102,sibling"_s; // beside 插座: under 开关插座
        expected << qMakePair(u"SP000200"_s, u"0201"_s);
        lines << u"商品,SP000300,030201,child"_s; // into a class of the class moved above
        expected << qMakePair(u"SP000300"_s, u"030201"_s);
        const QString plan = f.writePlan(Utf8Plan(lines), u"重组.csv"_s);
        const QString backups = f.dir.filePath(u"backups"_s);
        // The backup folder must exist before the run.
        QVERIFY(QDir().mkpath(backups));

        const QString report = f.dir.filePath(u"applied.csv"_s);
        const RunResult result
            = f.run({ u"--plan"_s, plan, u"--backup-dir"_s, backups, u"--report"_s, report });
        QVERIFY2(result.code == 0, qPrintable(result.out + result.err));

        // Each moved record's parent is now the id of its expected parent, and its level is one
        // more than that parent's level.
        for (const auto& [code, parentCode] : expected) {
            const QStringList parent = f.placeOf(parentCode);
            const QStringList place = f.placeOf(code);
            QCOMPARE(place.value(0), f.idOf(parentCode));
            QCOMPARE(place.value(1).toInt(), parent.value(1).toInt() + 1);
        }
        // Every plan line, 18 in all, is reported moved.
        QCOMPARE(f.outcomes(report).values(), QStringList(expected.size(), u"已搬移"_s));
        QString output;
        // The server's own check of the data must pass after the moves.
        QVERIFY2(f.server.check(&output) == 0, qPrintable(output));
        // Exactly one backup archive for the account set is written.
        QCOMPARE(QDir(backups).entryList({ u"ZT001-*.ZIP"_s }, QDir::Files).size(), 1);
        // The whole plan is recorded as a single batch whose planned count and journal rows both
        // equal the 18 lines.
        const QList<QStringList> batches
            = f.query(u"SELECT TableName, Destination, PlannedCount,"
                      u" (SELECT COUNT(*) FROM MoveJournal j WHERE j.BatchId = b.BatchId)"
                      u" FROM MoveBatches b"_s);
        QCOMPARE(batches,
            (QList<QStringList> { { u"Goods"_s, u"批量计划“重组.csv”"_s, QString::number(expected.size()),
                QString::number(expected.size()) } }));

        // A second run of the same plan finds every record already in place and adds no journal
        // rows.
        const int journal = f.journalRows();
        const RunResult again = f.run({ u"--plan"_s, plan, u"--no-backup"_s, u"--report"_s, report });
        QCOMPARE(again.code, 0);
        QCOMPARE(f.outcomes(report).values(), QStringList(expected.size(), u"已在目标位置"_s));
        QCOMPARE(f.journalRows(), journal);
    }

    void serverKilledHalfwayThenRerunCompletes()
    {
        BatchFixture f;
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
        const QString target = u"020302"_s;
        const QString targetId = f.idOf(target);
        QStringList lines;
        // Picks 4000 records with no children, with no TypeId starting with 99999 and none already
        // under the target, so every line is a real move.
        for (const QStringList& row :
            f.query(u"SELECT UserCode FROM Goods WHERE HasChild = 0 AND TypeId NOT LIKE"
                    u" '99999%' AND ParId <> '%1' ORDER BY TypeId LIMIT 4000"_s.arg(targetId)))
            lines << u"商品,%1,%2,child"_s.arg(row.value(0), target);
        QCOMPARE(lines.size(), 4000);
        const QString plan = f.writePlan(Utf8Plan(lines));
        // Counts the records directly under the target at level 4; after the rerun it must have
        // grown by exactly 4000.
        const QString countBelow
            = u"SELECT COUNT(*) FROM Goods WHERE ParId = '%1' AND Level = 4"_s.arg(targetId);
        const int below = f.value(countBelow).toInt();

        const QString stoppedReport = f.dir.filePath(u"stopped.csv"_s);
        f.launch({ u"--plan"_s, plan, u"--no-backup"_s, u"--report"_s, stoppedReport });
        // Polls the journal for up to 60 s until at least 300 moves are done, then kills the
        // server while the tool runs.
        QTRY_VERIFY_WITH_TIMEOUT(f.journalRows() >= 300, 60000);
        f.server.kill();
        const RunResult stopped = f.finish();
        // Losing the server ends the tool with exit code 2 and a disconnection message on standard
        // error.
        QCOMPARE(stopped.code, 2);
        QVERIFY2(stopped.err.contains(u"连接已断开"_s), qPrintable(stopped.err));
        const int movedBefore = f.journalRows();
        // The kill must land before the last move, so the rerun still has work.
        QVERIFY2(movedBefore < lines.size(), "the server was killed after the last move");
        // The move in flight may have been made without its answer: it is untouched as far as the
        // tool knows, like every line after it, and nothing is reported refused.
        const QStringList told = f.outcomes(stoppedReport).values();
        const int reportedMoved = int(told.count(u"已搬移"_s));
        // The journal may hold one move more than the report: the move whose answer was lost.
        QVERIFY2(reportedMoved == movedBefore || reportedMoved == movedBefore - 1,
            qPrintable(QString::number(reportedMoved)));
        // Every other line is reported not executed, so none is reported refused.
        QCOMPARE(told.count(u"未执行"_s), lines.size() - reportedMoved);

        QVERIFY2(f.server.restart({}, &error), qPrintable(error));
        // CONFIG.CFG is rewritten for the restarted server before the rerun.
        f.writeServerConfig();
        const QString report = f.dir.filePath(u"rerun.csv"_s);
        const RunResult rerun = f.run({ u"--plan"_s, plan, u"--no-backup"_s, u"--report"_s, report });
        QVERIFY2(rerun.code == 0, qPrintable(rerun.out + rerun.err));
        const QStringList outcomes = f.outcomes(report).values();
        // The rerun finds exactly the journaled moves already in place and moves all the rest.
        QCOMPARE(outcomes.count(u"已在目标位置"_s), movedBefore);
        QCOMPARE(outcomes.count(u"已搬移"_s), lines.size() - movedBefore);
        QCOMPARE(f.value(countBelow).toInt(), below + lines.size());
        QString output;
        QVERIFY2(f.server.check(&output) == 0, qPrintable(output));
    }

private:
    BatchFixture F;
};

QTEST_GUILESS_MAIN(TestBatchRun)
#include "TestBatchRun.moc"

/*
 * Feeds whole argument lists to ServerOptions::parse and checks the parsed fields, one table of
 * argument lists that must be accepted and one that must be refused. A further check covers the
 * connection and time limits: their defaults, what overrides them, and whether the usage text
 * names them. Every refused row must also leave a non-empty error. Because the rows compare parsed
 * fields and not messages, a change to how an option is spelled or defaulted shows up as a failed
 * row.
 */
#include "server/ServerOptions.h"

#include <QtTest>

namespace {

// The lists hold only options, with no program name in front, and parse is given them just as
// built here.
QStringList argv(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromLatin1(item));
    return list;
}

} // namespace

class TestServerOptions : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void limits();
};

// Rows that leave an option out record its default: port 211, multi off, no allowed addresses,
// zero goods, a stop timeout of 30, and an empty folder when no folder is given, as in the help
// row.
void TestServerOptions::accepted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("allowed");
    QTest::addColumn<int>("goods");
    QTest::addColumn<int>("stopTimeout");
    QTest::addColumn<QString>("dir");
    QTest::newRow("serve with defaults") << argv({ "--data", "/d" }) << int(ServerOptions::Mode::Serve) << 211
                                         << false << 0 << 0 << 30 << "/d";
    // The allow value has a space after its comma and still counts as two addresses. Port 0 is
    // accepted here, while 70000 is refused below.
    QTest::newRow("serve on a free port, multi, two allowed, stop at once")
        << argv({ "--port", "0", "--multi", "--data", "/d", "--allow", "10.0.0.1, 127.0.0.1",
               "--stop-timeout", "0" })
        << int(ServerOptions::Mode::Serve) << 0 << true << 2 << 0 << 0 << "/d";
    QTest::newRow("check") << argv({ "--check", "/d" }) << int(ServerOptions::Mode::Check) << 211 << false
                           << 0 << 0 << 30 << "/d";
    QTest::newRow("help") << argv({ "--help" }) << int(ServerOptions::Mode::Help) << 211 << false << 0 << 0
                          << 30 << "";
    QTest::newRow("demo of 100,000 goods")
        << argv({ "--init-demo", "/d", "--goods", "100000" }) << int(ServerOptions::Mode::InitDemo) << 211
        << false << 0 << 100000 << 30 << "/d";
    // With --pg, check and init-demo take no folder, and giving one is refused in the other table.
    // Serving from PostgreSQL still needs --data with a folder, which the last row here gives.
    QTest::newRow("check on PostgreSQL, no folder")
        << argv({ "--pg", "dbname=n", "--check" }) << int(ServerOptions::Mode::Check) << 211 << false << 0
        << 0 << 30 << "";
    QTest::newRow("demo on PostgreSQL, no folder")
        << argv({ "--init-demo", "--pg", "dbname=n", "--goods", "5" }) << int(ServerOptions::Mode::InitDemo)
        << 211 << false << 0 << 5 << 30 << "";
    QTest::newRow("serve from PostgreSQL, backups in a folder")
        << argv({ "--pg", "dbname=n", "--data", "/d" }) << int(ServerOptions::Mode::Serve) << 211 << false
        << 0 << 0 << 30 << "/d";
}

// No row passes --listen, so every accepted row also proves that the listen address defaults to
// the local host.
void TestServerOptions::accepted()
{
    QFETCH(QStringList, args);
    ServerOptions options;
    QString error;
    QVERIFY2(ServerOptions::parse(args, &options, &error), qPrintable(error));
    QFETCH(int, mode);
    QFETCH(int, port);
    QFETCH(bool, multi);
    QFETCH(int, allowed);
    QFETCH(int, goods);
    QFETCH(int, stopTimeout);
    QFETCH(QString, dir);
    QCOMPARE(int(options.mode), mode);
    QCOMPARE(options.dir, dir);
    QCOMPARE(int(options.port), port);
    QCOMPARE(options.multi, multi);
    QCOMPARE(int(options.allowed.size()), allowed);
    QCOMPARE(options.goods, goods);
    QCOMPARE(options.limits.stopSeconds, stopTimeout);
    QCOMPARE(options.listen, QHostAddress(QHostAddress::LocalHost));
}

// Each row must make parse return false with some error text. The rows cover modes, unknown or
// repeated options, bad numbers, host names where addresses are needed, and options that do not
// belong to the chosen mode.
void TestServerOptions::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << argv({});
    QTest::newRow("two modes") << argv({ "--data", "/d", "--check", "/d" });
    QTest::newRow("unknown option") << argv({ "--data", "/d", "--verbose", "1" });
    QTest::newRow("stray argument") << argv({ "--data", "/d", "extra" });
    QTest::newRow("missing value") << argv({ "--data" });
    QTest::newRow("check without a folder") << argv({ "--check" });
    QTest::newRow("a folder PostgreSQL does not use") << argv({ "--pg", "dbname=n", "--check", "/d" });
    QTest::newRow("serve from PostgreSQL without a folder") << argv({ "--pg", "dbname=n", "--data" });
    QTest::newRow("port beyond 65535") << argv({ "--data", "/d", "--port", "70000" });
    QTest::newRow("port not a number") << argv({ "--data", "/d", "--port", "abc" });
    QTest::newRow("listen on a name") << argv({ "--data", "/d", "--listen", "localhost" });
    QTest::newRow("allow a name") << argv({ "--data", "/d", "--allow", "127.0.0.1,srv01" });
    // A lone comma yields no address at all and is refused, unlike an empty allow list, which
    // simply leaves nothing allowed.
    QTest::newRow("allow nothing") << argv({ "--data", "/d", "--allow", "," });
    QTest::newRow("goods while serving") << argv({ "--data", "/d", "--goods", "5" });
    QTest::newRow("port while checking") << argv({ "--check", "/d", "--port", "5" });
    QTest::newRow("stop timeout below 0") << argv({ "--data", "/d", "--stop-timeout", "-1" });
    QTest::newRow("stop timeout while building the demo")
        << argv({ "--init-demo", "/d", "--stop-timeout", "5" });
    QTest::newRow("zero goods") << argv({ "--init-demo", "/d", "--goods", "0" });
    QTest::newRow("an option twice") << argv({ "--data", "/d", "--port", "1", "--port", "2" });
    QTest::newRow("no query time") << argv({ "--data", "/d", "--query-seconds", "0" });
    // The row name puts the smallest input budget above 7 megabytes. The default of 64 is checked
    // in limits.
    QTest::newRow("input budget below two frames") << argv({ "--data", "/d", "--input-mb", "7" });
    QTest::newRow("opening time not a number") << argv({ "--data", "/d", "--hello-seconds", "5s" });
    QTest::newRow("help with more") << argv({ "--help", "--data", "/d" });
    // The per-address limit, like the port and the stop timeout, belongs only to serving.
    QTest::newRow("per-address limit while checking") << argv({ "--check", "/d", "--max-per-address", "2" });
}

void TestServerOptions::refused()
{
    QFETCH(QStringList, args);
    ServerOptions options;
    QString error;
    QVERIFY(!ServerOptions::parse(args, &options, &error));
    QVERIFY(!error.isEmpty());
}

// The second parse writes into the same options object, so the later checks show that each given
// limit replaces the value left by the first parse.
void TestServerOptions::limits()
{
    ServerOptions options;
    QString error;
    QVERIFY2(ServerOptions::parse(argv({ "--data", "/d" }), &options, &error), qPrintable(error));
    QCOMPARE(options.limits.maxPerAddress, 32);
    QCOMPARE(options.limits.helloSeconds, 5);
    QCOMPARE(options.limits.querySeconds, 30);
    QCOMPARE(options.limits.inputMegabytes, 64);
    QVERIFY(ServerOptions::parse(argv({ "--data", "/d", "--max-per-address", "4", "--hello-seconds", "2",
                                     "--query-seconds", "600", "--input-mb", "256" }),
        &options, &error));
    QCOMPARE(options.limits.maxPerAddress, 4);
    QCOMPARE(options.limits.helloSeconds, 2);
    QCOMPARE(options.limits.querySeconds, 600);
    QCOMPARE(options.limits.inputMegabytes, 256);
    // The usage names every limit with its default.
    for (const char* shown :
        { "--max-per-address 32", "--hello-seconds 5", "--query-seconds 30", "--input-mb 64" })
        QVERIFY2(ServerOptions::usage().contains(QLatin1String(shown)), shown);
}

QTEST_GUILESS_MAIN(TestServerOptions)
#include "TestServerOptions.moc"

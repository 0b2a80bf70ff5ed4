/*
 * Tests the network helpers against the machine's real resolver. Dotted addresses and localhost
 * resolve without a lookup, and a name in the reserved `.invalid` domain never resolves, so it
 * stands for a failed lookup. The computer name is checked against the host name Qt reports.
 * `IsLocalHost` is run with name resolution both off and on, and the failure case shows that only
 * resolving can raise.
 */
#include "base/Exception.h"
#include "data/ktNetUtils.h"

#include <QHostInfo>
#include <QtTest>

class TestNetUtils : public QObject {
    Q_OBJECT

private slots:
    void resolveHostAddress_data();
    void resolveHostAddress();
    void resolveRaisesForUnknownName();
    void computerName();
    void isLocalHost_data();
    void isLocalHost();
    void isLocalHostRaisesOnlyWhenResolving();

private:
    // An unresolvable host name shared by the tests of the failure paths.
    static const QString UnknownHost;
};

const QString TestNetUtils::UnknownHost = QStringLiteral("no-such-host.invalid");

// "localhost" is matched without case, and a dotted address comes back unchanged rather than being
// looked up.
void TestNetUtils::resolveHostAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    QTest::newRow("localhost") << "localhost"
                               << "127.0.0.1";
    QTest::newRow("localhost mixed case") << "LocalHost"
                                          << "127.0.0.1";
    QTest::newRow("dotted address unchanged") << "10.1.2.3"
                                              << "10.1.2.3";
}

void TestNetUtils::resolveHostAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, expected);
    QCOMPARE(ResolveHostAddress(host), expected);
}

// Only the start of the message is fixed: the quoted host name and the opening bracket before the
// resolver's own detail.
void TestNetUtils::resolveRaisesForUnknownName()
{
    try {
        ResolveHostAddress(UnknownHost);
        QFAIL("no exception");
    } catch (const Exception& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("找不到服务器“%1”（").arg(UnknownHost)),
            qPrintable(e.message()));
    }
}

// The name must be non-empty, at most 15 characters, free of dots and upper case, and a prefix of
// the upper-cased host name. For example, host "build-server-01.lan" would be expected to give
// "BUILD-SERVER-01".
void TestNetUtils::computerName()
{
    const QString name = GetLocalComputerName();
    QVERIFY(!name.isEmpty());
    QVERIFY(name.size() <= 15);
    QVERIFY(!name.contains(u'.'));
    QCOMPARE(name, name.toUpper());
    QVERIFY(QHostInfo::localHostName().toUpper().startsWith(name));
}

void TestNetUtils::isLocalHost_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("resolveNames");
    QTest::addColumn<bool>("expected");
    const QString ownAddress = ResolveHostAddress(QHostInfo::localHostName());
    for (bool resolve : { false, true }) {
        const char* mode = resolve ? " (resolving)" : "";
        QTest::addRow("localhost upper case%s", mode) << "LOCALHOST" << resolve << true;
        QTest::addRow("loopback address%s", mode) << "127.0.0.1" << resolve << true;
        QTest::addRow("own name in lower case%s", mode)
            << GetLocalComputerName().toLower() << resolve << true;
        QTest::addRow("own address%s", mode) << ownAddress << resolve << true;
        QTest::addRow("another address%s", mode) << "192.0.2.7" << resolve << false;
    }
    // The unknown name appears only without resolving, because resolving it raises (see
    // `isLocalHostRaisesOnlyWhenResolving`).
    QTest::newRow("unknown name, not resolving") << UnknownHost << false << false;
}

void TestNetUtils::isLocalHost()
{
    QFETCH(QString, server);
    QFETCH(bool, resolveNames);
    QFETCH(bool, expected);
    QCOMPARE(IsLocalHost(server, resolveNames), expected);
}

// Without resolution an unknown name is simply not local. With resolution the failed lookup raises
// instead of returning false.
void TestNetUtils::isLocalHostRaisesOnlyWhenResolving()
{
    QVERIFY(!IsLocalHost(UnknownHost, false));
    QVERIFY_THROWS_EXCEPTION(Exception, IsLocalHost(UnknownHost, true));
}

QTEST_GUILESS_MAIN(TestNetUtils)
#include "TestNetUtils.moc"

/*
 * Builds the log-on test environment in its own temporary folder. start() writes a minimal
 * Movedata.cfg and starts bksvr, and only after that succeeds points the system configuration and
 * CONFIG.CFG at the folder. reset() and clear() make and end per-test state: settings file,
 * message script, then data module, destroyed in the reverse order. setAccountSets() rewrites the
 * server's catalogue directly through SQLite.
 */
#include "tests/ui/login/LoginFixture.h"

#include "config/TSysConfig.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace {

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Succeeds only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Runs statements on the server's catalogue; the server reads it afresh at every listing.
bool ExecCatalogue(const QString& dataDir, const QStringList& statements, QString* error)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(QDir(dataDir).filePath(QStringLiteral("master.db")));
    // The catalogue is opened read-write without create, so a missing master.db fails instead of
    // becoming an empty one. The loop stops at the first failing statement, and the error text
    // comes from that connection.
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    for (qsizetype i = 0; ok && i < statements.size(); ++i)
        ok = sqlite3_exec(db, statements[i].toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

QString Quoted(const QString& text)
{
    // Makes an SQL string literal by doubling each single quote: O'Neil becomes 'O''Neil'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

bool LoginFixture::start(const QStringList& extraArgs, QString* error)
{
    QString reason;
    // The checks stop at the first failure; when the server fails, reason holds BksvrProcess's own
    // explanation.
    if (!FDir.isValid()) {
        reason = QStringLiteral("no temporary folder");
    } else if (!WriteFile(FDir.filePath(QStringLiteral("Movedata.cfg")), "[System]\r\n")) {
        reason = QStringLiteral("cannot write Movedata.cfg");
    } else if (FServer.start(extraArgs, &reason)) {
        // The configuration moves to the fixture's files only once the server runs, so a failed
        // start leaves it untouched.
        SetSysConfigFileName(FDir.filePath(QStringLiteral("Movedata.cfg")));
        setServerPort(FServer.port());
        return true;
    }
    if (error)
        *error = reason;
    return false;
}

void LoginFixture::setServerPort(quint16 port)
{
    const QString config = FDir.filePath(QStringLiteral("CONFIG.CFG"));
    // The port goes in as SOCKETPORT, and the data module is pointed at this file; tests call this
    // again to aim elsewhere.
    WriteFile(config, QStringLiteral("[SERVER]\r\nSOCKETPORT=%1\r\n").arg(port).toLatin1());
    TdmMain::SetServerConfigFileName(config);
}

void LoginFixture::reset(QList<bool> answers)
{
    // Ends the previous test's objects before making new ones.
    clear();
    ++FRun;
    // Each reset uses a new file, settings-1.ini, then settings-2.ini and so on, so no test sees
    // another's stored values.
    FSettings = TktIni::OverFile(FDir.filePath(QStringLiteral("settings-%1.ini").arg(FRun)));
    SetKtIni(FSettings.get());
    FMessages = std::make_unique<ScriptedMessages>(std::move(answers));
    FDm = std::make_unique<TdmMain>();
}

void LoginFixture::clear()
{
    // Torn down in the reverse order of reset(): the data module first, the settings last.
    FDm.reset();
    FMessages.reset();
    SetKtIni(nullptr);
    FSettings.reset();
}

QString LoginFixture::setting(const QString& ident) const
{
    // The "<missing>" default lets tests tell a value that was never written from an empty one.
    return FSettings->ReadString(NodeShiftSettings::Section, ident, QStringLiteral("<missing>"));
}

QString LoginFixture::dbName(int n)
{
    // The number is zero-padded to three digits: 7 gives ZT007 and 12 gives ZT012.
    return QStringLiteral("ZT%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString LoginFixture::fullName(int n)
{
    return QStringLiteral("第%1号测试账套").arg(n);
}

bool LoginFixture::setAccountSets(int count, const QStringList& missing, QString* error)
{
    QStringList statements { QStringLiteral("DELETE FROM AccountSets") };
    // Every listed account set opens one of the demo's two databases.
    for (int n = 1; n <= count; ++n) {
        // Odd numbers get ZT001.db and even ones ZT002.db, so a count of 3 maps ZT001, ZT002 and
        // ZT003 to ZT001.db, ZT002.db and ZT001.db.
        statements.append(QStringLiteral("INSERT INTO AccountSets VALUES (%1, %2, %3)")
                              .arg(Quoted(dbName(n)), Quoted(fullName(n)),
                                  Quoted(n % 2 ? QStringLiteral("ZT001.db") : QStringLiteral("ZT002.db"))));
    }
    for (const QString& name : missing) {
        // Each missing name serves as both the code and the full name, and points at nowhere.db.
        statements.append(QStringLiteral("INSERT INTO AccountSets VALUES (%1, %2, 'nowhere.db')")
                              .arg(Quoted(name), Quoted(name)));
    }
    return ExecCatalogue(FServer.dataDir(), statements, error);
}

/*
 * Connects the data module's socket connection to the application server and logs the workstation
 * on through named server calls. It also offers to reconnect after the connection drops. Every
 * server answer that decides the log-on goes through VariantToBool, which throws on anything it
 * cannot read as yes or no. Connection failures become Exception messages for the caller or are
 * shown to the operator.
 */
#include "data/AppServerLogOn.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "data/TdmMain.h"
#include "data/ktNetUtils.h"

#include <QHostInfo>

namespace {

// The application server answers its log-on calls with a variant that must read as a boolean.
bool VariantToBool(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Numbers, doubles included, are true when they are not zero.
        return value.toDouble() != 0;
    case QMetaType::QString: {
        const QString text = Trim(value.toString());
        int number = 0;
        // A trimmed string is matched against True and False by SameText, and otherwise read as an
        // integer when TryStrToInt accepts it. Anything else falls through to the exception below,
        // which names the type.
        if (SameText(text, QStringLiteral("True")))
            return true;
        if (SameText(text, QStringLiteral("False")))
            return false;
        if (TryStrToInt(text, number))
            return number != 0;
        break;
    }
    default:
        break;
    }
    const QString type = value.isNull() ? QStringLiteral("Null") : QString::fromLatin1(value.typeName());
    throw Exception(QStringLiteral("后台服务器的应答无法作为“是/否”读取（类型 %1）").arg(type));
}

QVariant Call(TSocketConnection& connection, const QString& name, QVariantList args)
{
    return connection.AppServer()->Call(name, args);
}

} // namespace

bool IsIPAddress(const QString& text)
{
    int stops = 0;
    for (const QChar c : text) {
        if (c == u'.')
            ++stops;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return stops == 3;
}

void OpenAppServerConnection(TdmMain& dm, const QString& serverName)
{
    const QString failed = QStringLiteral("未能连接到后台服务器，请检查网络或后台服务器设置！");
    TSocketConnection* cn = dm.cnNet;
    try {
        // Both are cleared first because only one is set below, so the other keeps nothing from an
        // earlier server.
        cn->SetAddress(QString());
        cn->SetHost(QString());
        if (IsIPAddress(serverName))
            cn->SetAddress(serverName);
        else
            cn->SetHost(serverName);
        cn->Open();
    } catch (...) {
        // Any exception from Open is replaced by the one message, and so is an Open that returns
        // unconnected.
        throw Exception(failed);
    }
    if (!cn->Connected())
        throw Exception(failed);
    // The name is stored only after the connection is up.
    dm.FServerName = serverName;
}

bool LogOnToAppServer(TSocketConnection& connection)
{
    // The answer to KeepConnection is not checked.
    Call(connection, QStringLiteral("KeepConnection"), { 0 });
    QString computerName;
    QString address;
    try {
        computerName = GetLocalComputerName();
        // If the computer name cannot be found, the address is not looked up either, and both go
        // to the server as empty strings.
        address = GetLocalIPAddress();
    } catch (...) {
        // the server is told what could be found
    }
    if (!VariantToBool(Call(connection, QStringLiteral("ConnectDb"), { computerName, address })))
        return false;
    // ChangeDb is only called after ConnectDb has answered true.
    return VariantToBool(Call(connection, QStringLiteral("ChangeDb"), { QStringLiteral("master") }));
}

QString GetLocalIPAddress()
{
    try {
        return ResolveHostAddress(QHostInfo::localHostName());
    } catch (...) {
        return QStringLiteral("127.0.0.1");
    }
}

bool BackupIntoFolder(TdmMain& dm, const QString& folder)
{
    try {
        ForceFolder(folder);
    } catch (const Exception& e) {
        ShowErrorFmt(QStringLiteral("备份到“%s”失败：%s"), { folder, e.message() });
        return false;
    }
    return dm.BackupAccountSet(folder);
}

void OfferReconnectIfLost(TdmMain& dm)
{
    TSocketConnection* connection = dm.cnNet;
    // Nothing is offered while the connection is up, on a local server, or when there is no
    // account set name.
    if (connection->Connected() || !dm.FRemoteServer || dm.FDBName.isEmpty())
        return;
    const QString question = Format(QStringLiteral("与后台服务器“%s”的连接已断开。\r\n\r\n"
                                                   "是否重新连接，继续使用账套“%s”？\r\n"
                                                   "（未完成的操作不会自动重做，连接后请重新操作。）"),
        { dm.FServerName, dm.FDBName });
    if (!AskYesNo(QStringLiteral("连接已断开"), question))
        return;
    try {
        connection->Open();
        if (!LogOnToAppServer(*connection))
            throw Exception(QStringLiteral("后台服务器拒绝了本工作站的登录"));
        dm.CheckAccountSetDB(dm.FDBName);
    } catch (const Exception& e) {
        connection->Close();
        ShowError(QStringLiteral("重新连接失败：") + e.message());
        return;
    }
    ShowInfo(
        Format(QStringLiteral("已重新连接到后台服务器“%s”，账套“%s”。"), { dm.FServerName, dm.FDBName }));
}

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
        return value.toDouble() != 0;
    case QMetaType::QString: {
        const QString text = Trim(value.toString());
        int number = 0;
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

bool LogOnToAppServer(TSocketConnection& connection)
{
    Call(connection, QStringLiteral("KeepConnection"), { 0 });
    QString computerName;
    QString address;
    try {
        computerName = GetLocalComputerName();
        address = GetLocalIPAddress();
    } catch (...) {
        // the server is told what could be found
    }
    if (!VariantToBool(Call(connection, QStringLiteral("ConnectDb"), { computerName, address })))
        return false;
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

void OfferReconnectIfLost(TdmMain& dm)
{
    TSocketConnection* connection = dm.cnNet;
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

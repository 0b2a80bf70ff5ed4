/*
 * Owns the live link to the application server. Open checks the target, port and class identifier,
 * builds a WireClient connected to the listener and then a TAppServer over it, and Close tears
 * both down. The three event callbacks bracket these steps. OnBeforeConnect runs before the
 * checks, so any settings it changes are the ones validated.
 */
#include "data/TSocketConnection.h"

#include "data/TAppServer.h"
#include "wire/WireClient.h"

#include <QUuid>

TSocketConnection::TSocketConnection() = default;

TSocketConnection::~TSocketConnection()
{
    try {
        Close();
    } catch (...) {
        // a handler failing during shutdown must not end the program
    }
}

bool TSocketConnection::Connected() const
{
    return FClient && FClient->isConnected();
}

void TSocketConnection::Open()
{
    if (Connected())
        return;
    Close(); // a connection that dropped: its holders let go of it first
    if (OnBeforeConnect)
        OnBeforeConnect(this);

    const QString target = !FAddress.isEmpty() ? FAddress : FHost;
    if (target.isEmpty())
        throw Exception(QStringLiteral("未指定后台服务器"));
    // Ports outside 1..65535 are refused, for example 0 or 70000.
    if (FPort <= 0 || FPort > 65535)
        throw Exception(QStringLiteral("后台服务器端口 %1 无效").arg(FPort));
    const QUuid guid = QUuid::fromString(FServerGUID);
    if (guid.isNull())
        throw Exception(QStringLiteral("后台服务器类标识“%1”无效").arg(FServerGUID));

    auto client = std::make_unique<WireClient>();
    client->connectToServer(target, quint16(FPort), guid, FConnectTimeoutMs);
    // If connectToServer throws, FClient stays empty and Connected remains false. FClient is set
    // before OnAfterConnect runs, so a handler can already call AppServer.
    FAppServer = std::make_unique<TAppServer>(*client);
    FClient = std::move(client);

    if (OnAfterConnect)
        OnAfterConnect(this);
}

void TSocketConnection::Close()
{
    if (!FClient)
        return;
    if (OnBeforeDisconnect)
        OnBeforeDisconnect(this);
    // The TAppServer is built on the client, so it is released first.
    FAppServer.reset();
    FClient.reset();
}

TAppServer* TSocketConnection::AppServer()
{
    if (!Connected())
        throw Exception(QStringLiteral("未连接到后台服务器"));
    return FAppServer.get();
}

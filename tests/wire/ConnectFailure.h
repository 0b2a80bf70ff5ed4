#pragma once

#include "wire/WireClient.h"

// What connecting says: empty when the session opened, otherwise the failure's text. A failure of
// another cause than the connection's is not one connecting may have, and goes on up.
inline QString connectFailure(WireClient& client, const QString& host, quint16 port, const QUuid& guid,
    int timeoutMs = WireClient::DefaultConnectTimeoutMs)
{
    try {
        client.connectToServer(host, port, guid, timeoutMs);
        return {};
    } catch (const WireError& e) {
        if (e.cause() != WireError::Cause::Connection)
            throw;
        return e.message();
    }
}

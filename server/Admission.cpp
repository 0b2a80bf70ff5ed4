/*
 * Counts the live sessions in total and per client address, and refuses a new one when its address
 * is outside the allowed list or either count is at its limit. admit and release must be called in
 * pairs. Each admission raises both counts and each release lowers them, and an address whose
 * count falls to zero is dropped from the hash.
 */
#include "server/Admission.h"

Admission::Admission(QList<QHostAddress> allowed, int sessionLimit, int perAddressLimit)
    : allowed(std::move(allowed))
    , sessionLimit(sessionLimit)
    , perAddressLimit(perAddressLimit)
{
}

QString Admission::admit(const QHostAddress& peer, QString* detail)
{
    const QString address = key(peer);
    if (!isAllowed(peer)) {
        *detail = QStringLiteral("%1 is not in --allow").arg(address);
        return QStringLiteral("客户端地址 %1 不在本服务器允许的范围内").arg(address);
    }
    // The checks run in this order: allow list, server total, then per address. With sessionLimit
    // 10 and 10 live sessions, even a first connection from a new address is refused here.
    if (live >= sessionLimit) {
        *detail = QStringLiteral("too many connections (%1 at once)").arg(sessionLimit);
        return QStringLiteral("后台服务器的连接已满（最多 %1 个），请稍后再试").arg(sessionLimit);
    }
    // A reference into the hash, so the increment below updates the stored count.
    int& fromPeer = perAddress[address];
    if (fromPeer >= perAddressLimit) {
        *detail = QStringLiteral("%1 already has %2 connections").arg(address).arg(fromPeer);
        return QStringLiteral("来自地址 %1 的连接已达上限（%2 个），请关闭其他连接后再试")
            .arg(address)
            .arg(perAddressLimit);
    }
    ++fromPeer;
    ++live;
    return {};
}

void Admission::release(const QHostAddress& peer)
{
    const QString address = key(peer);
    --live;
    if (--perAddress[address] <= 0)
        perAddress.remove(address);
}

bool Admission::isAllowed(const QHostAddress& peer) const
{
    if (allowed.isEmpty())
        return true;
    for (const QHostAddress& address : allowed) {
        if (address.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

// One key per client whether it came over IPv4 or as an IPv4-mapped IPv6 address.
QString Admission::key(const QHostAddress& peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}

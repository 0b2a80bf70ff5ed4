#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

// Decides at accept time, before any thread is spent, whether a connection gets a session: its
// address must be allowed, and neither the server nor that address may be at its limit.
// Used by the listener's thread only.
class Admission {
public:
    // allowed empty: every address may connect.
    Admission(QList<QHostAddress> allowed, int sessionLimit, int perAddressLimit);

    // Empty when admitted (the session is counted until release()); otherwise the refusal to send.
    // *detail gets the reason for the log.
    QString admit(const QHostAddress& peer, QString* detail);
    void release(const QHostAddress& peer);
    int sessions() const { return live; }

private:
    bool isAllowed(const QHostAddress& peer) const;
    static QString key(const QHostAddress& peer);

    const QList<QHostAddress> allowed;
    const int sessionLimit;
    const int perAddressLimit;
    int live = 0;
    QHash<QString, int> perAddress;
};

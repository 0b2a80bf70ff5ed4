#pragma once

#include "server/ServerLimits.h"

#include <QHostAddress>
#include <QList>
#include <QUuid>

class AccountSetSource;
class InputBudget;

// What every session of one bksvr shares; read-only while it serves (the budget locks itself).
struct ServerContext {
    const AccountSetSource* store = nullptr;
    QUuid serverGuid; // the class identifier this server answers to
    QList<QHostAddress> allowed; // empty: every client address may log on
    ServerLimits limits;
    InputBudget* inputBudget = nullptr;
};

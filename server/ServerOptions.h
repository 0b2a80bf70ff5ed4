#pragma once

#include "server/ServerLimits.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// bksvr's command line:
//   bksvr --data DIR [--listen 127.0.0.1] [--port 211] [--multi] [--allow ADDR,...] [limits]
//   bksvr --check DIR
//   bksvr --init-demo DIR [--goods N]
//   bksvr --help
// Each of the first three with --pg CONNINFO: the account sets live on PostgreSQL (--check and
// --init-demo then without DIR).
struct ServerOptions {
    enum class Mode { Serve, Check, InitDemo, Help };

    Mode mode = Mode::Serve;
    QString dir;
    QString pg; // connection string of the PostgreSQL catalogue; empty: SQLite files in dir
    QHostAddress listen = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 211;
    bool multi = false;
    QList<QHostAddress> allowed;
    ServerLimits limits;
    int goods = 0; // 0: the demo builder's default

    // arguments without the program name. false and *error for anything unknown or malformed.
    static bool parse(const QStringList& arguments, ServerOptions* options, QString* error);
    static QString usage();
};

#pragma once

#include <QString>
#include <QTextStream>

// bksvr --pg CONNINFO --init-demo / --check: the demo account sets of DemoBuilder as PostgreSQL
// databases (the catalogue database CONNINFO names, one database per account set, the move
// function and the reading role), and the hierarchy check of HierarchyCheck on them.
class PgDemo {
public:
    static bool initDemo(const QString& conninfo, int goods, QString* error);
    // 0 when every account set passes, 1 otherwise.
    static int check(const QString& conninfo, QTextStream& out);
};

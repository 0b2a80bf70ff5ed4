#pragma once

#include <QStringList>

// What bksvr does with its command line: serve (until a stop signal), check a data folder, build the
// demo, or print its usage. Returns the process exit code. Needs a QCoreApplication.
class ServerCommand {
public:
    static int run(const QStringList& arguments);
};

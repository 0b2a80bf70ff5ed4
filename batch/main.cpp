/*
 * Runs the batch tool on the arguments after the program name.
 */
#include "batch/BatchRun.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return BatchRun(stdout, stderr).Run(app.arguments().mid(1));
}

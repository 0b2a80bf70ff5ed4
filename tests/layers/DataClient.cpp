// Builds the data module and the move rules into a program without widgets; run by nobody, read by
// the layering check.
#include "data/TMoveRules.h"
#include "data/TdmMain.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%s %d\n", qPrintable(TdmMain::GetServerConfigFile()),
        TMoveRules::NewLevel(TMoveRules::Paste::AsChild, 1));
    return 0;
}

#pragma once

#include <QString>
#include <QStringList>

// The command line of nodeshift-batch.
class BatchOptions {
public:
    QString ConfigDir; // empty: the executable's folder
    QString Server; // empty: the server the tool last used
    QString AccountSet; // empty: the account set the tool last used
    QString Plan;
    QString BackupDir; // empty: the tool's backup folder
    QString Report;
    bool DryRun = false;
    bool NoBackup = false;
    bool KeepGoing = false;
    bool Help = false;

    // false with *error (the operator's text) on a command line that cannot be used.
    bool Parse(const QStringList& arguments, QString* error);
    static QString HelpText();
};

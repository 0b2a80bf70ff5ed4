/*
 * Picks the backup folder the log-on offers: a stored default on Windows, a home-folder path
 * elsewhere.
 */
#include "ui/login/BackupFolder.h"

#include "config/TktIni.h"

#include <QDir>

QString OfferedBackupFolder()
{
#ifdef Q_OS_WIN
    return NodeShiftSettings::DefaultBackupDir;
#else
    return HomeBackupFolder();
#endif
}

QString HomeBackupFolder()
{
    return QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("NodeShift-backups")));
}

/*
 * Chooses the backup folder the log-on offers and checks a typed one, running the checks in a
 * fixed order. Each verdict is then turned into the operator's message. The folder in the home is
 * accepted before it exists.
 */
#include "data/BackupFolder.h"

#include "config/TktIni.h"
#include "data/SystemDrive.h"

#include <QDir>
#include <QFileInfo>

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

BackupFolderVerdict CheckBackupFolder(const QString& folder)
{
    if (folder.isEmpty())
        return BackupFolderVerdict::Empty;
    // The folder offered in the home is made by the backup; until then the home stands for it.
    const bool madeByBackup = !QFileInfo(folder).isDir() && folder == HomeBackupFolder();
    if (!madeByBackup && !QFileInfo(folder).isDir())
        return BackupFolderVerdict::Missing;
    // A folder not made yet has no drive of its own, so the home's drive is checked instead.
    if (IsOnSystemDrive(madeByBackup ? QDir::homePath() : folder))
        return BackupFolderVerdict::SystemDrive;
    return BackupFolderVerdict::Ok;
}

QString BackupFolderText(BackupFolderVerdict verdict)
{
    switch (verdict) {
    case BackupFolderVerdict::Empty:
        return QStringLiteral("【数据备份目录】为空，请输入！");
    case BackupFolderVerdict::Missing:
        return QStringLiteral("【数据备份目录】找不到,请确认路径输入正确!");
    case BackupFolderVerdict::SystemDrive:
        return QStringLiteral("【数据备份目录】为系统盘。建议备份到非系统盘!\r\n\r\n"
                              " 选 【是】修改备份路径，备份到非系统盘！\r\n"
                              " 选 【否】不修改备份路径，继续备份到系统盘！");
    case BackupFolderVerdict::Ok:
        break;
    }
    // Ok has no text.
    return QString();
}

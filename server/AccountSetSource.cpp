/*
 * Maps a backup name to its finished archive in the backup folder: a name that
 * BackupWriter::isSafeName rejects, or whose ".ZIP" file is absent, gives an empty path and
 * *error.
 */
#include "server/AccountSetSource.h"

#include "server/BackupWriter.h"

#include <QDir>
#include <QFileInfo>

QString AccountSetSource::backupFilePath(const QString& backupName, QString* error) const
{
    if (!BackupWriter::isSafeName(backupName)) {
        *error = QStringLiteral("备份名称“%1”不合法").arg(backupName);
        return {};
    }
    const QString path = QDir(backupDir()).filePath(BackupWriter::archiveName(backupName));
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("备份文件“%1”不存在").arg(BackupWriter::archiveName(backupName));
        return {};
    }
    return path;
}

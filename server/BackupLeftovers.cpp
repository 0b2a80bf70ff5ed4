/*
 * Lists and deletes the files in the backup folder whose names fit BackupWriter's temporary
 * pattern: a leading dot, a dash, eight hex digits and a known suffix. remove deletes from find's
 * list, so the two always agree.
 */
#include "server/BackupLeftovers.h"

#include <QDir>
#include <QRegularExpression>

QStringList BackupLeftovers::find(const QString& backupDir)
{
    static const QRegularExpression temporary(
        QStringLiteral("^\\..+-[0-9a-f]{8}\\.(db|db-journal|zip)(\\.[A-Za-z0-9]{6})?$"));
    QStringList found;
    // Hidden must be included, because every temporary name starts with a dot.
    const QStringList files
        = QDir(backupDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files)
        if (temporary.match(file).hasMatch())
            found.append(file);
    return found;
}

QStringList BackupLeftovers::remove(const QString& backupDir)
{
    QStringList removed;
    const QDir folder(backupDir);
    // A file that cannot be deleted is left out of the returned list.
    for (const QString& file : find(backupDir))
        if (QFile::remove(folder.filePath(file)))
            removed.append(file);
    return removed;
}

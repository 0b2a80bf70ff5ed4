#pragma once

#include <QString>
#include <QStringList>

// Temporary files that a backup interrupted by a crash leaves in the backup folder: the database
// copy ".<name>-<8 hex>.db" (with its journal), the archive ".<name>-<8 hex>.zip" and libzip's
// ".zip.XXXXXX". Finished backups ("<name>.ZIP") never match.
class BackupLeftovers {
public:
    // File names, sorted.
    static QStringList find(const QString& backupDir);
    // Removes them (call only while no backup runs); returns the names removed.
    static QStringList remove(const QString& backupDir);
};

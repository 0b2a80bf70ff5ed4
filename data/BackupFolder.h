#pragma once

#include <QString>

// The backup folder the log-on offers when none was stored: "d:\" on Windows; elsewhere, where a
// drive letter means nothing, HomeBackupFolder().
QString OfferedBackupFolder();

// A folder in the user's home, made only when a backup is written into it.
QString HomeBackupFolder();

// What the log-on's checks say of a backup folder (already trimmed), in the order they run. The
// window refuses Empty and Missing and asks about SystemDrive; the batch tool refuses the first two
// and warns about the third.
enum class BackupFolderVerdict { Ok, Empty, Missing, SystemDrive };
BackupFolderVerdict CheckBackupFolder(const QString& folder);
// The operator's text for a verdict other than Ok.
QString BackupFolderText(BackupFolderVerdict verdict);

#pragma once

#include <QString>

// The backup folder the log-on offers when none was stored: "d:\" on Windows; elsewhere, where a
// drive letter means nothing, HomeBackupFolder().
QString OfferedBackupFolder();

// A folder in the user's home, made only when a backup is written into it.
QString HomeBackupFolder();

#pragma once

#include <QString>

// The few operating-system services the helpers need, behind one seam.
namespace Platform {

// Full path of the running executable.
QString ExecutablePath();
// The machine's host name as the system gives it.
QString HostName();
bool DirectoryExists(const QString& folder);
// Creates the folder and every missing parent; returns 0 or the errno of the mkdir that failed.
int CreateDirectories(const QString& folder);
// Writes to a connected socket what it takes at once, without waiting and without SIGPIPE; returns
// the bytes written, 0 when it takes none or has failed (the caller's buffered path tells why).
qsizetype SendNow(qintptr socket, const char* data, qsizetype size);

} // namespace Platform

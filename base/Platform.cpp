/*
 * Implements the Platform seam with POSIX calls: /proc/self/exe for the executable, gethostname,
 * stat-based directory tests, recursive mkdir and a non-blocking send.
 */
#include "base/Platform.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <climits>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

QString ExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink does not terminate the buffer, so its returned length bounds the QByteArray. On a
    // failure, Qt's own path is used instead.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length > 0)
        return QFile::decodeName(QByteArray(buffer, length));
    return QCoreApplication::applicationFilePath();
}

QString HostName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when it is
    // truncated.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer);
}

bool DirectoryExists(const QString& folder)
{
    struct stat info;
    return !folder.isEmpty() && stat(QFile::encodeName(folder).constData(), &info) == 0
        && S_ISDIR(info.st_mode);
}

int CreateDirectories(const QString& folder)
{
    QString path = folder;
    // Trailing slashes are dropped but a lone "/" is kept. Parents are created first, by recursion
    // on the part before the last '/'.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (DirectoryExists(path))
        return 0;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0) {
        if (const int error = CreateDirectories(path.left(slash)))
            return error;
    }
    // EEXIST counts as success, but a name that exists and is no directory still gives ENOTDIR.
    if (mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return DirectoryExists(path) ? 0 : ENOTDIR;
}

qsizetype SendNow(qintptr socket, const char* data, qsizetype size)
{
    const ssize_t sent = ::send(int(socket), data, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent > 0 ? qsizetype(sent) : 0;
}

} // namespace Platform

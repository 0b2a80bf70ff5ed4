/*
 * Produces a backup archive without letting the final name show anything partial. The steps are:
 * check the name, create the folder, and reserve a randomly named copy. Then take the snapshot
 * into it, deflate that into a temporary zip and fsync the zip. Last, hard-link it to <name>.ZIP
 * and fsync the folder. TemporaryPaths deletes the copy, the zip and their journals on every
 * return, success included, when the linked name keeps the archive's data. The operator gets short
 * Chinese texts, while systemError and stepError write the system's or library's own words to the
 * server log.
 */
#include "server/BackupWriter.h"

#include "server/ServerLog.h"
#include "server/SqliteConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zip.h>

namespace {
// Deflate level 1: about 130 MB/s here against 5 MB/s for libzip's default; the archive only
// needs to be a faithful copy.
constexpr quint32 DeflateLevel = 1;
constexpr int MaxNameLength = 128;
// What the longest temporary name adds to a backup name: ".", "-", eight hex digits, then
// ".db-journal" (SQLite's journal of the copy) or ".zip.XXXXXX" (libzip's file for the archive).
constexpr int TemporaryNameExtra = 21;

QString deviceError(const QString& folder, const QString& reason)
{
    return QStringLiteral("无法打开备份设备“%1”：%2").arg(QDir::toNativeSeparators(folder), reason);
}

// The operator reads why in Chinese; the system's own words go to the log.
QString systemError(const QString& what)
{
    // errno is saved first, because the log write below may change it.
    const int code = errno;
    ServerLog::write(QStringLiteral("backup: %1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code))));
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EROFS:
        return QStringLiteral("文件系统只读");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("目录不存在");
    case ENAMETOOLONG:
        return QStringLiteral("文件名过长");
    case EIO:
        return QStringLiteral("读写设备出错");
    default:
        return QStringLiteral("系统错误 %1").arg(code);
    }
}

// A step that failed for a reason of SQLite's or libzip's: the operator gets the step.
QString stepError(const QString& step, const QString& detail)
{
    ServerLog::write(QStringLiteral("backup: %1: %2").arg(step, detail));
    return QStringLiteral("%1，详情见后台服务器日志").arg(step);
}

// Opens the path only to fsync it. With O_DIRECTORY it syncs the folder, so the new directory
// entry itself reaches the disk.
bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Removes the temporary files on every way out.
struct TemporaryPaths {
    QStringList paths;
    // This also runs on success: the temporary names go, and the archive's data stays reachable
    // through the linked final name.
    ~TemporaryPaths()
    {
        for (const QString& path : paths) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
    }
};

bool snapshot(sqlite3* source, const QString& target, QString* error)
{
    auto copy = SqliteConnection::open(target, SqliteConnection::Create, error);
    if (!copy)
        return false;
    // The copy is discarded after deflating, so it skips journalling and syncing; a crash mid-copy
    // only leaves a leftover file.
    if (!copy->exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"), error))
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", source, "main");
    if (!backup) {
        *error = copy->errorText();
        return false;
    }
    // One step: a backup taken in pieces restarts whenever another session writes.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    // A short step and a failed finish both leave the copy incomplete. Errors from the backup
    // functions are reported on the destination connection, hence copy->errorText().
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        *error = copy->errorText();
        return false;
    }
    return true;
}

bool deflate(const QString& databaseFile, const QString& entryName, const QString& archive, QString* error)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t failure;
        zip_error_init_with_code(&failure, code);
        *error = QString::fromLocal8Bit(zip_error_strerror(&failure));
        zip_error_fini(&failure);
        return false;
    }
    // Read lazily at zip_close, so the database is never held in memory.
    zip_source_t* source = zip_source_file(zip, QFile::encodeName(databaseFile).constData(), 0, -1);
    const zip_int64_t index
        = source ? zip_file_add(zip, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
    // The compression is set on the entry after it is added; reading and deflating happen inside
    // zip_close.
    if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, DeflateLevel) < 0
        || zip_close(zip) < 0) {
        *error = QString::fromLocal8Bit(zip_strerror(zip));
        // A source that was added belongs to the archive, so it is freed by hand only when
        // zip_file_add failed.
        if (source && index < 0)
            zip_source_free(source);
        zip_discard(zip);
        return false;
    }
    return true;
}
}

bool BackupWriter::isSafeName(const QString& backupName)
{
    // The byte check counts the encoded name plus 21. With a NAME_MAX of 255, up to 234 bytes
    // pass. In UTF-8, 100 Chinese characters take 300 bytes and are refused, though they are
    // within 128 characters. The leading-dot ban keeps finished names apart from the dot-prefixed
    // temporaries.
    if (backupName.isEmpty() || backupName.size() > MaxNameLength || backupName.startsWith(QLatin1Char('.'))
        || backupName.contains(QLatin1String(".."))
        || QFile::encodeName(backupName).size() + TemporaryNameExtra > NAME_MAX)
        return false;
    // isLetterOrNumber admits Unicode letters, so non-Latin names pass, subject to the byte check
    // above.
    for (const QChar c : backupName)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.'))
            return false;
    return true;
}

int BackupWriter::write(sqlite3* source, const QString& backupDir, const QString& backupName,
    const QString& entryName, QString* error)
{
    return write(
        [source](const QString& target, QString* failure) { return snapshot(source, target, failure); },
        backupDir, backupName, entryName, error);
}

int BackupWriter::write(const Snapshot& takeSnapshot, const QString& backupDir, const QString& backupName,
    const QString& entryName, QString* error)
{
    if (!isSafeName(backupName)) {
        *error = QStringLiteral("备份名称“%1”不合法：只能由字母、数字和“-”“_”“.”组成，且不能过长")
                     .arg(backupName);
        return Failed;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(backupDir)) {
        *error = deviceError(backupDir, QStringLiteral("无法创建目录"));
        return Failed;
    }
    const QString target = QDir(backupDir).filePath(archiveName(backupName));
    // A taken name returns Exists before any work is done.
    if (QFileInfo::exists(target))
        return Exists;

    // Eight zero-padded hex digits of a 32-bit random value; e.g. backup "jan" gives
    // ".jan-00a3f19c", then ".db" and ".zip".
    const QString stem
        = QDir(backupDir).filePath(QStringLiteral(".%1-%2")
                                       .arg(backupName)
                                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    TemporaryPaths temporary;
    const QString copy = stem + QStringLiteral(".db");
    const QString archive = stem + QStringLiteral(".zip");
    temporary.paths = { copy, archive };

    // O_EXCL reserves the copy's name against a collision and tests early whether the folder is
    // writable, so device errors show before the snapshot is taken.
    const int probe
        = ::open(QFile::encodeName(copy).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) {
        *error = deviceError(backupDir, systemError(copy));
        return Failed;
    }
    ::close(probe);

    QString reason;
    QElapsedTimer clock;
    clock.start();
    if (!takeSnapshot(copy, &reason)) {
        *error = stepError(QStringLiteral("备份账套数据库失败"), reason);
        return Failed;
    }
    // restart() returns the elapsed time and starts again, so each figure times a single step.
    const qint64 snapshotMs = clock.restart();
    if (!deflate(copy, entryName, archive, &reason)) {
        *error = stepError(QStringLiteral("压缩备份文件失败"), reason);
        return Failed;
    }
    const qint64 deflateMs = clock.restart();
    // The zip is flushed before it gets its public name, so <name>.ZIP never names unwritten data.
    if (!syncPath(archive, O_RDONLY)) {
        *error = QStringLiteral("写入备份文件失败：%1").arg(systemError(archive));
        return Failed;
    }
    // link() refuses an existing name, so two sessions racing for one name cannot overwrite.
    if (::link(QFile::encodeName(archive).constData(), QFile::encodeName(target).constData()) != 0) {
        // Another session linked the same name after the existence check above; its archive stays
        // and this one goes with the temporaries.
        if (errno == EEXIST)
            return Exists;
        *error = deviceError(backupDir, systemError(target));
        return Failed;
    }
    // This makes the new name durable; a failure here is not reported, since the archive is
    // already in place.
    syncPath(backupDir, O_RDONLY | O_DIRECTORY);
    // The sizes are read here, before the destructor removes the temporary files.
    ServerLog::write(
        QStringLiteral("backup %1: snapshot %2 ms, archive %3 ms (%4 bytes into %5), to disk %6 ms")
            .arg(backupName)
            .arg(snapshotMs)
            .arg(deflateMs)
            .arg(QFileInfo(copy).size())
            .arg(QFileInfo(archive).size())
            .arg(clock.elapsed()));
    return Made;
}

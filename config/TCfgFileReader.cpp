/*
 * Reads an INI-style file into sections and keys whose names match without regard to case. Refresh
 * stats the file and rereads the bytes only when the stamp changed or the last change was too
 * recent to trust. It parses again only when the bytes differ. Value and SectionValues look only
 * at the parsed data, so callers must Refresh first, as ReadString does. A file with a UTF-8 byte
 * order mark is decoded as UTF-8, any other as GBK.
 */
#include "config/TCfgFileReader.h"

#include "base/Helpers.h"

#include <QFile>
#include <QStringDecoder>
#include <ctime>
#include <sys/stat.h>

namespace {

// A file changed again within the resolution of its time stamps looks unchanged; content read
// this close to its last modification is checked again at the next read.
constexpr qint64 RacyWindowNs = 2'000'000'000;

// Folds only ASCII capitals, so 'A' (0x41) becomes 'a' (0x61) and every other unit stays as it is.
char16_t fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? c + 32 : c;
}

QByteArray trimmed(QByteArray bytes)
{
    qsizetype begin = 0, end = bytes.size();
    // Every byte up to 0x20 counts as blank, which includes spaces, tabs and the '\r' that CRLF
    // line ends leave behind.
    while (begin < end && quint8(bytes[begin]) <= 0x20)
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= 0x20)
        --end;
    return bytes.mid(begin, end - begin);
}

// Judges the length from the lead byte alone. In GBK a lead byte from 0x81 to 0xFE starts a
// two-byte pair. In UTF-8 the high bits of the lead byte give 2 to 4 bytes.
qsizetype characterLength(const QByteArray& bytes, qsizetype at, bool utf8)
{
    const quint8 lead = quint8(bytes[at]);
    if (!utf8)
        return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// At most maxBytes bytes, never ending inside a character.
QByteArray cut(const QByteArray& bytes, qsizetype maxBytes, bool utf8)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    // Steps over whole characters from the start. For example, maxBytes 5 over three 2-byte GBK
    // characters stops at 4, because the third character would end at 6.
    qsizetype end = 0;
    for (;;) {
        const qsizetype next = end + characterLength(bytes, end, utf8);
        if (next > maxBytes)
            break;
        end = next;
    }
    return bytes.left(end);
}

qint64 nowNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

bool TCfgFileReader::Name::operator==(const Name& other) const
{
    return SameText(text, other.text);
}

size_t TCfgFileReader::Name::hash(size_t seed) const noexcept
{
    // Mixes each folded UTF-16 unit in with an FNV-style xor and multiply, so names that differ
    // only in ASCII case get the same hash.
    size_t hash = seed ^ 0x9E3779B97F4A7C15u;
    for (const QChar c : text)
        hash = (hash ^ fold(c.unicode())) * 0x100000001B3u;
    return hash;
}

TCfgFileReader::TCfgFileReader(QString fileName)
    : FFileName(std::move(fileName))
    , FEncodedName(QFile::encodeName(FFileName))
{
}

bool TCfgFileReader::FileExists() const
{
    struct stat info;
    return stat(FEncodedName.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

void TCfgFileReader::Refresh()
{
    Stamp stamp;
    struct stat info;
    if (stat(FEncodedName.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        stamp.size = info.st_size;
        stamp.mtimeNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        stamp.ctimeNs = qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
        stamp.inode = qint64(info.st_ino);
        stamp.device = qint64(info.st_dev);
    }
    // A file changed less than two seconds before the last check may have changed again without a
    // new stamp. Such a file is read and compared even when its stamp is unchanged.
    const bool racy = stamp.size >= 0 && stamp.mtimeNs + RacyWindowNs > FCheckedAtNs;
    if (stamp == FStamp && !racy)
        return;
    // The check time is taken before the read. A write that lands during or after the read
    // therefore has an mtime later than this time and is treated as racy at the next Refresh.
    FCheckedAtNs = nowNs();
    FStamp = stamp;
    QByteArray bytes;
    if (stamp.size >= 0) {
        QFile file(FFileName);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // When the bytes are identical, the parsed sections are kept, so a file that was touched but
    // not changed costs a read and no parse.
    if (FParsed && bytes == FBytes)
        return;
    FBytes = bytes;
    Parse(bytes);
    FParsed = true;
}

void TCfgFileReader::Parse(const QByteArray& content)
{
    FSections.clear();
    QByteArray bytes = content;
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    if (utf8)
        bytes.remove(0, 3);
    // Stateless decoding lets each line decode on its own, so no partial character is carried from
    // one line into the next.
    QStringDecoder decoder = utf8 ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
                                  : QStringDecoder("GBK", QStringDecoder::Flag::Stateless);
    Section* section = nullptr;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QByteArray line = trimmed(rawLine);
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const QString text = decoder.decode(line);
            const qsizetype close = text.indexOf(u']');
            // A header with no ']' takes the rest of the line as its name, so "[Main" yields
            // "Main".
            const QString name = Trim(text.mid(1, close < 0 ? -1 : close - 1));
            // A repeated header, in any case, reopens the same section, and its keys are added to
            // the earlier ones.
            section = &FSections[Name { name }];
            continue;
        }
        // "=" (0x3D) is never part of a double-byte character in either encoding.
        const qsizetype equals = line.indexOf('=');
        // Lines before the first section header and lines without '=' are skipped.
        if (!section || equals < 0)
            continue;
        const QString key = QString(decoder.decode(trimmed(line.left(equals))));
        if (key.isEmpty())
            continue;
        const QString value = decoder.decode(cut(trimmed(line.mid(equals + 1)), MaxValueBytes, utf8));
        // Only the first occurrence of a key is indexed, so Value returns that one, while
        // SectionValues still lists every occurrence in file order.
        if (!section->index.contains(Name { key }))
            section->index.insert(Name { key }, section->entries.size());
        section->entries.append({ key, value });
    }
}

QString TCfgFileReader::Value(const QString& section, const QString& key, const QString& def) const
{
    const auto s = FSections.constFind(Name { section });
    if (s == FSections.constEnd())
        return def;
    const auto k = s->index.constFind(Name { key });
    return k == s->index.constEnd() ? def : s->entries[*k].value;
}

QList<TCfgFileReader::Entry> TCfgFileReader::SectionValues(const QString& section) const
{
    const auto s = FSections.constFind(Name { section });
    return s == FSections.constEnd() ? QList<Entry>() : s->entries;
}

QString TCfgFileReader::ReadString(const QString& section, const QString& key, const QString& def)
{
    Refresh();
    return Value(section, key, def);
}

/*
 * Tests the animated-cursor reader and the busy cursor the program writes. Helpers in the
 * anonymous namespace build RIFF ACON byte streams chunk by chunk: an anih header, optional seq
 * and rate chunks, and a fram list of icon chunks. This lets each test row state its cursor as
 * literal bytes. The slots check four things: the committed cursor file equals the generator's
 * output; LoadBusyCursor writes that file into a folder only when none is there; AniCursor::Parse
 * accepts the format's variants; and malformed input fails with an error text naming the reason.
 */
#include "base/Exception.h"
#include "common/AniCursor.h"
#include "common/TfmStatus.h"
#include "tests/common/FileBytes.h"

#include <QBuffer>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using Steps = QList<QPair<int, int>>; // frame, jiffies

namespace {

// RIFF sizes and every anih field are 32-bit little-endian, so each number in the streams below
// goes through here.
QByteArray Le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Builds a RIFF chunk: a four-byte id, the data size, the data, and one pad byte when the size is
// odd. The pad keeps the next chunk on an even offset but is not counted in the size. For example,
// 5 data bytes give a 14-byte chunk whose size field says 5.
QByteArray Chunk(const char* id, const QByteArray& data)
{
    // QByteArray(id, 4) takes exactly four bytes, so ids such as "seq " keep their trailing space.
    QByteArray chunk = QByteArray(id, 4) + Le32(quint32(data.size())) + data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

// Writes nine 32-bit fields: size, frames, steps, four zeros, rate and flags. The default flags of
// 1 gives icon frames, rows with a seq chunk pass 3, and the raw-bitmap row passes 0.
QByteArray Anih(quint32 frames, quint32 steps, quint32 rate, quint32 flags = 1)
{
    // 36 is the byte length of the nine fields, which is the size the anih header states for
    // itself.
    QByteArray header = Le32(36) + Le32(frames) + Le32(steps);
    for (int i = 0; i < 4; ++i)
        header += Le32(0);
    return Chunk("anih", header + Le32(rate) + Le32(flags));
}

// A one-colour frame: an .ico file, or a .cur file with its hotspot.
QByteArray Icon(int size = 32, std::optional<QPoint> hotSpot = QPoint(3, 4))
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Qt's ico writer gives a file whose header holds the type word at offset 2, followed by the
    // first directory entry.
    QImageWriter(&buffer, "ico").write(image);
    QByteArray bytes = buffer.data();
    if (hotSpot) {
        // Type 2 makes the file a .cur. In a cursor, the entry's words at offsets 10 and 12 hold
        // the hotspot x and y instead of planes and bit count.
        qToLittleEndian<quint16>(2, bytes.data() + 2);
        qToLittleEndian<quint16>(quint16(hotSpot->x()), bytes.data() + 10);
        qToLittleEndian<quint16>(quint16(hotSpot->y()), bytes.data() + 12);
    }
    return bytes;
}

// Every frame in the list is the same picture; the tests count frames and read hotspots but never
// compare the frames' contents.
QByteArray Fram(int count, const QByteArray& icon = Icon())
{
    QByteArray list = "fram";
    for (int i = 0; i < count; ++i)
        list += Chunk("icon", icon);
    return Chunk("LIST", list);
}

// The RIFF size covers the "ACON" form type plus all inner chunks.
QByteArray Ani(const QByteArray& chunks)
{
    return Chunk("RIFF", "ACON" + chunks);
}

// The build passes in the path of the committed reference cursor; several tests compare written
// files against it byte for byte.
const QString Committed = QStringLiteral(NS_BUSYCURSOR_FILE);

} // namespace

class TestAniCursor : public QObject {
    Q_OBJECT

private slots:
    void committedCursorIsTheGeneratorsOutput();
    void programWritesItsOwnCursor();
    void fileCommandSeesAnAnimatedCursor();
    void loadBusyCursor_data();
    void loadBusyCursor();
    void parsesVariants_data();
    void parsesVariants();
    void refusesMalformed_data();
    void refusesMalformed();
};

// Runs the generator program and requires its output to match the committed file exactly. Any
// change to the generator without a regenerated file fails here.
void TestAniCursor::committedCursorIsTheGeneratorsOutput()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("gen.ani"));
    QCOMPARE(QProcess::execute(QStringLiteral(NS_MAKEBUSYCURSOR), { out }), 0);
    QCOMPARE(ReadAll(out), ReadAll(Committed));
}

void TestAniCursor::programWritesItsOwnCursor()
{
    QTemporaryDir dir;
    // "exe/data/" does not exist inside the fresh temporary folder, so LoadBusyCursor must create
    // both levels. The path ends in a separator, so the file name is appended directly.
    const QString folder = dir.filePath(QStringLiteral("exe/data/"));
    const AniCursor cursor = TfmStatus::LoadBusyCursor(folder);
    QCOMPARE(ReadAll(folder + QStringLiteral("ktBusy.ani")), ReadAll(Committed));

    // The committed cursor holds six 32×32 frames with the hotspot at the centre, played as six
    // steps of 8 jiffies in frame order.
    QCOMPARE(cursor.Frames().size(), 6);
    for (int i = 0; i < 6; ++i) {
        const AniCursor::Frame& frame = cursor.Frames()[i];
        QCOMPARE(frame.image.size(), QSize(32, 32));
        QCOMPARE(frame.hotSpot, QPoint(16, 16));
        QCOMPARE(qAlpha(frame.image.pixel(0, 0)), 0); // transparent around the spinner
        QCOMPARE(qAlpha(frame.image.pixel(16, 6)), 255); // the top dot
        // Comparing frame i with frame (i + 1) % 6 also checks that the last frame differs from
        // the first.
        QVERIFY2(frame.image != cursor.Frames()[(i + 1) % 6].image, "each frame moves the spinner on");
    }
    QCOMPARE(cursor.Steps().size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(cursor.Steps()[i].frame, i);
        QCOMPARE(cursor.Steps()[i].jiffies, 8);
    }
}

void TestAniCursor::fileCommandSeesAnAnimatedCursor()
{
    // The system file command gives a check that does not use AniCursor; without it the test is
    // skipped.
    const QString file = QStandardPaths::findExecutable(QStringLiteral("file"));
    if (file.isEmpty())
        QSKIP("the file command is not installed");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data/"));
    // The returned cursor is discarded; only the file written into the folder is examined.
    TfmStatus::LoadBusyCursor(folder);
    QProcess process;
    process.start(file, { QStringLiteral("-b"), folder + QStringLiteral("ktBusy.ani") });
    QVERIFY(process.waitForFinished());
    const QString said = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("animated cursor")), qPrintable(said));
}

void TestAniCursor::loadBusyCursor_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("frames"); // 0: refused
    QTest::addColumn<bool>("writesResource");

    QTest::newRow("folder missing: created and written") << "none" << 6 << true;
    QTest::newRow("file missing: written") << "empty folder" << 6 << true;
    // An existing valid cursor is used as it stands, even with two frames, and its bytes stay
    // unchanged.
    QTest::newRow("other valid cursor: used, not rewritten") << "two-frame cursor" << 2 << false;
    // An existing unreadable file is refused and not overwritten with the committed one.
    QTest::newRow("invalid file: refused, left alone") << "garbage" << 0 << false;
    QTest::newRow("directory in the file's place: refused") << "directory" << 0 << false;
    QTest::newRow("data is a file: refused") << "data is a file" << 0 << false;
    QTest::newRow("read-only folder: refused") << "read-only" << 0 << false;
    QTest::newRow("folder cannot be created: refused") << "uncreatable" << 0 << false;
}

void TestAniCursor::loadBusyCursor()
{
    QFETCH(QString, setup);
    QFETCH(int, frames);
    QFETCH(bool, writesResource);

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("data/"));
    const QString fileName = folder + QStringLiteral("ktBusy.ani");
    QByteArray before;
    // The "uncreatable" row points the folder under /proc, where no directory can be made.
    // fileName still names the temporary folder, so the final check finds no file there.
    if (setup == QStringLiteral("uncreatable"))
        folder = QStringLiteral("/proc/nodeshift-none/data/");
    else if (setup == QStringLiteral("data is a file"))
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("data")), "x"));
    else if (setup != QStringLiteral("none"))
        QVERIFY(QDir().mkpath(folder));
    if (setup == QStringLiteral("two-frame cursor"))
        before = Ani(Anih(2, 2, 8) + Fram(2));
    else if (setup == QStringLiteral("garbage"))
        before = "RIFF\x04\0\0\0ACOX";
    if (!before.isEmpty())
        QVERIFY(WriteAll(fileName, before));
    // A directory occupies the cursor file's path. Because this row writes no bytes first, the
    // final existence check has to exclude it.
    if (setup == QStringLiteral("directory"))
        QVERIFY(QDir().mkpath(fileName));
    if (setup == QStringLiteral("read-only")) {
        // The owner may only read and enter the folder. The probe write detects a user, such as
        // root, who can still write, and skips the row.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (WriteAll(folder + QStringLiteral("probe"), "x"))
            QSKIP("this user writes into read-only folders");
    }

    // A refusal passes for rows expecting 0 frames in either form: an Exception, or a cursor with
    // no frames.
    try {
        const AniCursor cursor = TfmStatus::LoadBusyCursor(folder);
        QCOMPARE(cursor.Frames().size(), frames);
    } catch (const Exception& e) {
        QVERIFY2(frames == 0, qPrintable(e.message()));
    }
    // There are three outcomes. The committed bytes were written; the prepared bytes are
    // untouched; or, where nothing was prepared, no file was created.
    if (writesResource)
        QCOMPARE(ReadAll(fileName), ReadAll(Committed));
    else if (!before.isEmpty())
        QCOMPARE(ReadAll(fileName), before);
    else if (setup != QStringLiteral("directory"))
        QVERIFY(!QFileInfo::exists(fileName));
}

void TestAniCursor::parsesVariants_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("frames");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QPoint>("hotSpot");

    const QPoint hot(3, 4);
    // Without seq, step i shows frame i, and every step lasts the anih rate.
    QTest::newRow("plain") << Ani(Anih(2, 2, 8) + Fram(2)) << 2 << Steps { { 0, 8 }, { 1, 8 } } << hot;
    // A LIST INFO chunk ahead of anih must be skipped, not taken for the frame list.
    QTest::newRow("INFO list with an odd-sized entry first")
        << Ani(Chunk("LIST", "INFO" + Chunk("INAM", "busy")) + Anih(1, 1, 8) + Fram(1)) << 1
        << Steps { { 0, 8 } } << hot;
    // seq picks the frame for each step: 2, 0, 2, 1, all at rate 5. Frames may repeat and the step
    // count (4) may exceed the frame count (3).
    QTest::newRow("seq orders the frames")
        << Ani(Anih(3, 4, 5, 3) + Chunk("seq ", Le32(2) + Le32(0) + Le32(2) + Le32(1)) + Fram(3)) << 3
        << Steps { { 2, 5 }, { 0, 5 }, { 2, 5 }, { 1, 5 } } << hot;
    // A rate chunk overrides the anih rate step by step: 3 jiffies, then 30.
    QTest::newRow("rate per step") << Ani(Anih(2, 2, 8) + Chunk("rate", Le32(3) + Le32(30)) + Fram(2)) << 2
                                   << Steps { { 0, 3 }, { 1, 30 } } << hot;
    QTest::newRow("zero rate runs at one jiffy")
        << Ani(Anih(1, 1, 0) + Fram(1)) << 1 << Steps { { 0, 1 } } << hot;
    // An .ico frame carries no hotspot, so its centre is used: a 16-pixel picture gives 16 / 2 =
    // 8.
    QTest::newRow("icon frames point with their centre")
        << Ani(Anih(1, 1, 8) + Fram(1, Icon(16, std::nullopt))) << 1 << Steps { { 0, 8 } } << QPoint(8, 8);
    // The hotspot (40, 99) lies outside a 32×32 picture and is clamped to the last pixel, (31,
    // 31).
    QTest::newRow("hotspot beyond the picture is clamped")
        << Ani(Anih(1, 1, 8) + Fram(1, Icon(32, QPoint(40, 99)))) << 1 << Steps { { 0, 8 } }
        << QPoint(31, 31);
    // The bytes after the RIFF chunk are appended outside its size, so they must not be read as
    // more chunks.
    QTest::newRow("bytes after the RIFF chunk ignored")
        << Ani(Anih(1, 1, 8) + Fram(1)) + "trailing" << 1 << Steps { { 0, 8 } } << hot;
}

void TestAniCursor::parsesVariants()
{
    QFETCH(QByteArray, data);
    QFETCH(int, frames);
    QFETCH(Steps, steps);
    QFETCH(QPoint, hotSpot);

    QString error;
    // Parse returns no value on failure and writes the reason into error. The assertion prints
    // that reason if parsing fails here.
    const std::optional<AniCursor> cursor = AniCursor::Parse(data, &error);
    QVERIFY2(cursor, qPrintable(error));
    QCOMPARE(cursor->Frames().size(), frames);
    // Only the first frame's hotspot is checked; every frame in these rows uses the same icon.
    QCOMPARE(cursor->Frames().first().hotSpot, hotSpot);
    Steps got;
    for (const AniCursor::Step& step : cursor->Steps())
        got.append({ step.frame, step.jiffies });
    QCOMPARE(got, steps);
}

void TestAniCursor::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("why");

    const QByteArray good = Ani(Anih(2, 2, 8) + Fram(2));
    // The LIST declares 0x7fffffff bytes but only "fram" follows, so the size runs far past the
    // end of the data.
    const QByteArray frameless = Ani(Anih(1, 1, 8) + QByteArray("LIST") + Le32(0x7fffffff) + "fram");
    // Keeps the icon's directory and picture but swaps its six-byte header, which the last row
    // uses as the wrong-type case.
    const QByteArray badType = QByteArray::fromHex("000003000100") + Icon().mid(6);
    auto row = [](const char* name, const QByteArray& data, const char* why) {
        QTest::newRow(name) << data << QString::fromLatin1(why);
    };
    row("empty", QByteArray(), "not a RIFF ACON file");
    row("a wave file", Chunk("RIFF", "WAVE" + Chunk("fmt ", QByteArray(16, '\0'))), "not a RIFF ACON file");
    row("cut off in the frames", good.left(good.size() / 2), "truncated chunk");
    // Writing the whole file length as the RIFF size overruns by 8, because that size should
    // exclude the id and the size field.
    row("RIFF size beyond the file", good.left(4) + Le32(quint32(good.size())) + good.mid(8),
        "truncated chunk");
    row("chunk size past the end", frameless, "truncated chunk");
    // The icon chunk states the full icon size, but its list holds only the first 40 bytes. The
    // failure lies inside the list, which gives "truncated frame" rather than "truncated chunk".
    row("frame chunk past its list",
        Ani(Anih(1, 1, 8) + Chunk("LIST", "fram" + Chunk("icon", Icon()).left(40))), "truncated frame");
    row("no anih", Ani(Fram(2)), "anih");
    // This anih holds only 8 of its 36 bytes.
    row("short anih", Ani(Chunk("anih", Le32(36) + Le32(2)) + Fram(2)), "anih");
    row("no frames", Ani(Anih(2, 2, 8)), "does not hold 2 icons");
    row("fewer icons than announced", Ani(Anih(3, 3, 8) + Fram(2)), "does not hold 3 icons");
    row("zero frames", Ani(Anih(0, 1, 8) + Fram(0)), "out of range");
    // Both zero frames and five million steps fall outside the accepted range and fail with the
    // same reason text.
    row("millions of steps", Ani(Anih(2, 5000000, 8) + Fram(2)), "out of range");
    // Flags 0 declares raw bitmap frames instead of icons, which the reader refuses.
    row("raw bitmap frames", Ani(Anih(2, 2, 8, 0) + Fram(2)), "raw bitmap");
    // Without seq, step index equals frame index, so the third step (index 2) asks for a frame
    // that two frames lack.
    row("more steps than frames, no seq", Ani(Anih(2, 3, 8) + Fram(2)), "step 2 names a missing frame");
    // Step numbers in the messages count from zero, so the second seq entry is step 1.
    row("seq names a missing frame", Ani(Anih(2, 2, 8, 3) + Chunk("seq ", Le32(0) + Le32(2)) + Fram(2)),
        "step 1 names a missing frame");
    // One rate entry for two steps is too short.
    row("rate shorter than the steps", Ani(Anih(2, 2, 8) + Chunk("rate", Le32(8)) + Fram(2)), "shorter");
    row("icon holding no picture", Ani(Anih(1, 1, 8) + Fram(1, Icon().left(30))), "frame 0 is no icon");
    row("icon of a wrong type", Ani(Anih(1, 1, 8) + Fram(1, badType)), "frame 0 is no icon");
}

void TestAniCursor::refusesMalformed()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, why);
    QString error;
    QVERIFY(!AniCursor::Parse(data, &error));
    // Only a fragment of the error text is required, so the rest of each message can change
    // freely.
    QVERIFY2(error.contains(why), qPrintable(error));
}

QTEST_MAIN(TestAniCursor)
#include "TestAniCursor.moc"

/*
 * Checks the wire codec on its own: values and every message type are encoded with
 * WireCodec::encodeMessage and read back with WireCodec::parse. Hand-built frames and payloads
 * test how parse handles foreign CBOR encodings, input split at any byte, malformed frames and
 * malformed messages. The helpers in the anonymous namespace build frames by hand (frameOf),
 * encode or abort (encoded), and compare results type by type (sameValue), so a test fails when a
 * value changes its type as well as when it changes its content. The last two tests drive
 * RowPacketWriter, which fills Rows frames under the frame limit, and read each frame back through
 * parse.
 */
#include "tests/wire/RawCalls.h"
#include "wire/RowPacketWriter.h"
#include "wire/WireCodec.h"

#include <QtEndian>
#include <QtTest>

using Status = WireCodec::Parsed::Status;
using Type = WireMessage::Type;

namespace {

// Builds a frame without the codec: a 4-byte big-endian length that counts the kind byte plus the
// payload, then the kind byte, then the payload. For a 3-byte payload the length field holds 4 and
// the frame is 8 bytes long. parse reads kind 1 as a message frame, which badMessages relies on;
// other kinds let tests send frames the codec would not write.
QByteArray frameOf(const QByteArray& payload, quint8 kind = 1)
{
    QByteArray frame(4, '\0');
    // The length is payload size + 1 because the kind byte is counted. An empty payload gives 1,
    // which the empty-payload row of badMessages uses.
    qToBigEndian(quint32(payload.size() + 1), frame.data());
    frame.append(char(kind));
    return frame + payload;
}

// Encodes through the codec and ends the whole run with qFatal on failure, so callers only ever
// get a complete frame. Tests that expect encoding to fail call encodeMessage directly.
QByteArray encoded(const WireMessage& m)
{
    QByteArray frame;
    QString error;
    if (!WireCodec::encodeMessage(m, &frame, &error))
        qFatal("cannot encode: %s", qPrintable(error));
    return frame;
}

// Puts the same value in both result and args of a Result message, so one round trip checks both
// places a value can travel. The id 7 is never checked.
WireMessage resultWith(const QVariant& value)
{
    WireMessage m;
    m.type = Type::Result;
    m.id = 7;
    m.result = value;
    m.args = { value };
    return m;
}

// Compares values including their types: an int must not come back as a qlonglong.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    // Lists recurse element by element, so every nested element gets the same type-id check. A
    // type change deep inside the packed parameters would otherwise pass unseen.
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x[i], y[i]))
                return false;
        }
        return true;
    }
    // For any other type the ids are already equal, and QVariant's own == decides.
    return a == b;
}

// Sets only type and id and leaves every other field at its default. The byte tests below
// therefore see exactly the keys each type writes, with empty values.
WireMessage messageOf(Type type, qint32 id = 0)
{
    WireMessage m;
    m.type = type;
    m.id = id;
    return m;
}

} // namespace

// Registers WireMessage with the meta-type system so a QTest data column can hold it, as
// messagesKeepTheirBytes_data needs.
Q_DECLARE_METATYPE(WireMessage)

class TestWireCodec : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot fills the table that its same-named test reads through QFETCH, and QtTest
    // runs the test once per row.
    void valuesKeepTheirType_data();
    void valuesKeepTheirType();
    void otherEncodingsOfAValue_data();
    void otherEncodingsOfAValue();
    void everyMessageTypeRoundTrips();
    void messagesKeepTheirBytes_data();
    void messagesKeepTheirBytes();
    void splitFramesWaitForTheRest();
    void badFrames_data();
    void badFrames();
    void badMessages_data();
    void badMessages();
    void valuesThatCannotTravel();
    void oversizeMessageIsNotEncoded();
    void rowPacketsStayUnderTheLimit();
    void rowTooLargeForAnyPacket();
};

// Rows cover each value shape at its edges: null, both booleans, the 32-bit and 64-bit limits, a
// tiny negative double, empty text and non-ASCII text with a carriage return, bytes holding zero
// and 0xff, an empty list, and nested lists.
void TestWireCodec::valuesKeepTheirType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("int32 zero") << QVariant(0);
    QTest::newRow("int32 min") << QVariant(std::numeric_limits<qint32>::min());
    QTest::newRow("int32 max") << QVariant(std::numeric_limits<qint32>::max());
    // A 64-bit value small enough for 32 bits must still come back as qlonglong, not as int.
    QTest::newRow("int64 small") << QVariant(qlonglong(5));
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("real") << QVariant(-2.5e-300);
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    QTest::newRow("chinese text") << QVariant(QStringLiteral("数据搬移出错：详情未知\r（错误号 -7）"));
    QTest::newRow("bytes with zeros") << QVariant(QByteArray("a\0b\xff", 4));
    QTest::newRow("empty array") << QVariant(QVariantList());
    // Nested lists shaped like the packed procedure parameters of TestWireServer: each inner list
    // is a name, a value and five integers.
    QTest::newRow("packed parameters") << QVariant(
        QVariantList { QVariantList { QStringLiteral("@szDBName"), QStringLiteral("t_goods"), 1, 0, 0, 0, 0 },
            QVariantList { QStringLiteral("@NewLeveal"), 2, 3, 0, 0, 0, 0 } });
}

// Encodes, parses, and requires both the result and the single arg to match in value and type. On
// a mismatch the QVERIFY2 text shows what came back.
void TestWireCodec::valuesKeepTheirType()
{
    QFETCH(QVariant, value);
    const WireCodec::Parsed p = WireCodec::parse(encoded(resultWith(value)));
    QCOMPARE(p.status, Status::Complete);
    QVERIFY2(sameValue(p.message.result, value), qPrintable(p.message.result.toString()));
    QCOMPARE(p.message.args.size(), 1);
    QVERIFY(sameValue(p.message.args[0], value));
}

// CBOR that no writer of ours produces but a peer may send: read as the same values.
void TestWireCodec::otherEncodingsOfAValue_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QVariant>("value");
    // Each row gives another encoding of a value and the value parse must produce. Integers that
    // fit in 32 bits come back as int, whatever head width carries them.
    QTest::newRow("integer with a longer head than needed")
        << QByteArray::fromHex("1a00000005") << QVariant(5);
    QTest::newRow("integer with an 8-byte head") << QByteArray::fromHex("1b0000000000000005") << QVariant(5);
    QTest::newRow("int32 min") << QByteArray::fromHex("3a7fffffff")
                               << QVariant(std::numeric_limits<qint32>::min());
    // The badMessages rows refuse a plain integer outside the 32-bit range, so 64-bit values
    // travel tagged. This row checks that the tagged minimum comes back as qlonglong.
    QTest::newRow("tagged int64 min")
        << QByteArray::fromHex("c63b7fffffffffffffff") << QVariant(std::numeric_limits<qlonglong>::min());
    // Half and single floats widen to the double 1.5, so a peer may send the shorter forms.
    QTest::newRow("half float") << QByteArray::fromHex("f93e00") << QVariant(1.5);
    QTest::newRow("single float") << QByteArray::fromHex("fa3fc00000") << QVariant(1.5);
    // Chunked text and chunked bytes are joined into one value of the same type.
    QTest::newRow("text in chunks") << QByteArray::fromHex("7f616160616263e4b8adff")
                                    << QVariant(QStringLiteral("ab中"));
    QTest::newRow("bytes in chunks") << QByteArray::fromHex("5f4161420102ff")
                                     << QVariant(QByteArray("a\x01\x02"));
    QTest::newRow("array of unknown length")
        << QByteArray::fromHex("9f019f02ffff") << QVariant(QVariantList { 1, QVariantList { 2 } });
    // A byte order mark is dropped only at the very start of a text. One that follows other
    // characters stays part of the string.
    QTest::newRow("initial byte order mark dropped")
        << QByteArray::fromHex("64efbbbf61") << QVariant(QStringLiteral("a"));
    QTest::newRow("byte order mark inside kept")
        << QByteArray::fromHex("6461efbbbf") << QVariant(QStringLiteral("a\ufeff"));
    // Noncharacters and the highest code point are accepted. badMessages shows that surrogates,
    // overlong forms and anything beyond U+10FFFF are refused.
    QTest::newRow("noncharacter U+FFFE")
        << QByteArray::fromHex("63efbfbe") << QVariant(QString(QChar(0xfffe)));
    QTest::newRow("four-byte sequence, highest")
        << QByteArray::fromHex("64f48fbfbf") << QVariant(QString::fromUcs4(U"\U0010ffff", 1));
}

// callWithRawArg places the raw bytes in a call payload and frameOf adds the header, so parse
// meets the value exactly as given. The size check below expects it as the call's one arg.
void TestWireCodec::otherEncodingsOfAValue()
{
    QFETCH(QByteArray, raw);
    QFETCH(QVariant, value);
    const WireCodec::Parsed p = WireCodec::parse(frameOf(callWithRawArg(raw)));
    QCOMPARE(p.status, Status::Complete);
    QCOMPARE(p.message.args.size(), 1);
    QVERIFY2(sameValue(p.message.args[0], value), qPrintable(p.message.args[0].toString()));
}

// Builds one message of each type with the fields that type carries and encodes each one. It then
// checks that parse gives back the same fields and consumes exactly the frame.
void TestWireCodec::everyMessageTypeRoundTrips()
{
    QList<WireMessage> messages;
    WireMessage m;
    m.type = Type::Hello;
    m.guid = QStringLiteral("{E43FDAC8-B976-4530-83BF-970FD75D9C87}");
    messages << m;
    // m = {} resets every field before the next type, so no field of the previous message leaks
    // into a type that does not carry it. badMessages shows that such a key is refused.
    m = {};
    m.type = Type::Welcome;
    messages << m;
    m = {};
    m.type = Type::Refused;
    m.message = QStringLiteral("not served here");
    messages << m;
    m = {};
    m.type = Type::Call;
    m.id = 12;
    m.operation = QStringLiteral("ChangeDb");
    m.args = { QStringLiteral("zt001") };
    messages << m;
    m = {};
    m.type = Type::Error;
    m.id = 13;
    m.message = QStringLiteral("no such table: t_x");
    messages << m;
    m = {};
    m.type = Type::Rows;
    m.id = 14;
    // The rows mix an int, text, a null and bytes, and both rows have the same length, which
    // badMessages requires.
    m.rows = { { 1, QStringLiteral("a") }, { QVariant(), QByteArray("b") } };
    messages << m;
    m = {};
    m.type = Type::Table;
    m.id = 14;
    m.fields = { QStringLiteral("DBNAME"), QStringLiteral("FULLNAME") };
    m.rowsSent = 2;
    messages << m;
    m = {};
    m.type = Type::Stream;
    m.id = 15;
    // 5 << 32 is 21474836480, a size beyond 32 bits, so the stream size must travel as a 64-bit
    // value.
    m.streamSize = qint64(5) << 32;
    messages << m;

    for (const WireMessage& sent : std::as_const(messages)) {
        const QByteArray frame = encoded(sent);
        const WireCodec::Parsed p = WireCodec::parse(frame);
        QCOMPARE(p.status, Status::Complete);
        // consumed equal to the frame size shows that parse takes the whole frame and nothing
        // beyond it.
        QCOMPARE(p.consumed, frame.size());
        QCOMPARE(p.message.type, sent.type);
        QCOMPARE(p.message.id, sent.id);
        QCOMPARE(p.message.guid, sent.guid);
        QCOMPARE(p.message.operation, sent.operation);
        QCOMPARE(p.message.message, sent.message);
        QCOMPARE(p.message.fields, sent.fields);
        QCOMPARE(p.message.rowsSent, sent.rowsSent);
        QCOMPARE(p.message.streamSize, sent.streamSize);
        QCOMPARE(p.message.rows, sent.rows);
    }
}

// The other side reads these bytes: key names, key order and integer forms never change.
void TestWireCodec::messagesKeepTheirBytes_data()
{
    QTest::addColumn<WireMessage>("message");
    QTest::addColumn<QByteArray>("payload"); // after the frame header
    // Each row pairs a message with its expected payload. The hex is written with spaces for
    // readability, and fromHex skips characters that are not hex digits.
    WireMessage m = messageOf(Type::Hello);
    m.guid = QStringLiteral("{G}");
    QTest::newRow("hello") << m << QByteArray::fromHex("a2 6474797065 6568656c6c6f 6467756964 637b477d");
    QTest::newRow("welcome") << messageOf(Type::Welcome)
                             << QByteArray::fromHex("a1 6474797065 6777656c636f6d65");
    m = messageOf(Type::Refused);
    m.message = QStringLiteral("a");
    QTest::newRow("refused") << m
                             << QByteArray::fromHex("a2 6474797065 6772656675736564 676d657373616765 6161");
    m = messageOf(Type::Call, 1);
    m.operation = QStringLiteral("X");
    QTest::newRow("call") << m
                          << QByteArray::fromHex(
                                 "a4 6474797065 6463616c6c 626964 01 626f70 6158 6461726773 80");
    m = messageOf(Type::Result, 2);
    m.args = { true };
    QTest::newRow("result")
        << m
        << QByteArray::fromHex("a4 6474797065 66726573756c74 626964 02 66726573756c74 f6 6461726773 81f5");
    m = messageOf(Type::Error, 3);
    m.message = QStringLiteral("a");
    QTest::newRow("error") << m
                           << QByteArray::fromHex(
                                  "a3 6474797065 656572726f72 626964 03 676d657373616765 6161");
    m = messageOf(Type::Rows, 4);
    m.rows = { { 1 } };
    QTest::newRow("rows") << m << QByteArray::fromHex("a3 6474797065 64726f7773 626964 04 64726f7773 818101");
    m = messageOf(Type::Table, 14);
    m.fields = { QStringLiteral("A") };
    m.rowsSent = 2;
    QTest::newRow("table")
        << m
        << QByteArray::fromHex(
               "a4 6474797065 657461626c65 626964 0e 666669656c6473 816141 65636f756e74 c602");
    m = messageOf(Type::Stream, 15);
    m.streamSize = 5;
    QTest::newRow("stream") << m
                            << QByteArray::fromHex("a3 6474797065 6673747265616d 626964 0f 6473697a65 c605");
}

// sliced(HeaderSize + 1) skips the length field and the kind byte, so only the payload is
// compared. Both sides go through toHex(' '), so a mismatch prints as spaced hex.
void TestWireCodec::messagesKeepTheirBytes()
{
    QFETCH(WireMessage, message);
    QFETCH(QByteArray, payload);
    QCOMPARE(encoded(message).sliced(WireCodec::HeaderSize + 1).toHex(' '), payload.toHex(' '));
}

// Every cut through two frames: nothing is taken until a whole frame is there, then exactly it.
void TestWireCodec::splitFramesWaitForTheRest()
{
    // The first frame is a message with non-ASCII text and the second is a chunk from encodeChunk,
    // so cuts land in both frame kinds.
    const QByteArray first = encoded(resultWith(QStringLiteral("第一")));
    const QByteArray second = WireCodec::encodeChunk("raw bytes");
    const QByteArray stream = first + second;
    // cut runs from 0 through the full length inclusive. The empty view, every partial header,
    // every partial payload and the exact end of each frame are all tried.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        const WireCodec::Parsed p = WireCodec::parse(QByteArrayView(stream).first(cut));
        // Until the first frame is whole, parse must report Incomplete and consume nothing. A
        // caller can then append bytes and parse again from the same start.
        if (cut < first.size()) {
            QCOMPARE(p.status, Status::Incomplete);
            QCOMPARE(p.consumed, 0);
            continue;
        }
        QCOMPARE(p.status, Status::Complete);
        QCOMPARE(p.consumed, first.size());
        // The rest is parsed from where the first frame ends, as a caller would after dropping the
        // consumed bytes. When cut == first.size() the rest is empty.
        const WireCodec::Parsed rest
            = WireCodec::parse(QByteArrayView(stream).first(cut).sliced(first.size()));
        if (cut < stream.size()) {
            QCOMPARE(rest.status, Status::Incomplete);
        } else {
            QCOMPARE(rest.status, Status::Complete);
            // A chunk frame comes back as kind Chunk, with its bytes in chunk and not in message.
            QCOMPARE(rest.kind, WireCodec::FrameKind::Chunk);
            QCOMPARE(rest.chunk, QByteArray("raw bytes"));
        }
    }
}

void TestWireCodec::badFrames_data()
{
    // Each row is raw bytes plus the size limit passed to parse. Most rows hold only a header and
    // a kind byte, so BadFrame must come from those alone rather than as Incomplete.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("limit");
    const qsizetype full = WireCodec::MaxFrameSize;
    // A zero length leaves no room even for the kind byte that the length must count.
    QTest::newRow("zero length") << QByteArray::fromHex("0000000001") << full;
    QTest::newRow("one byte over the limit, refused from the header alone")
        << QByteArray::fromHex("0040000101") << full;
    QTest::newRow("4 GiB length") << QByteArray::fromHex("ffffffff01") << full;
    QTest::newRow("kind 0") << QByteArray::fromHex("0000000100") << full;
    QTest::newRow("kind 3") << QByteArray::fromHex("00000002036a") << full;
    QTest::newRow("text for a header") << QByteArray("GET / HTTP/1.1\r\n") << full;
    QTest::newRow("over a lower limit, from the header alone")
        << QByteArray::fromHex("0000010101") << qsizetype(256);
    // A limit above MaxFrameSize does not raise the ceiling; the codec's own limit still applies.
    QTest::newRow("a higher limit than the codec's is not taken")
        << QByteArray::fromHex("0040000101") << full * 2;
}

void TestWireCodec::badFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, limit);
    // Unlike badMessages, consumed is not checked here. TestWireServer expects the server to close
    // a connection after a bad frame, so nothing is read after one.
    const WireCodec::Parsed p = WireCodec::parse(bytes, nullptr, limit);
    QCOMPARE(p.status, Status::BadFrame);
    QVERIFY(!p.error.isEmpty());
}

void TestWireCodec::badMessages_data()
{
    // Payloads here are well framed but are not valid messages: the wrong top-level shape, bad
    // keys, bad text, bad values, limits on depth, length and count, and wrong field types.
    // frameOf gives each one a correct header, so every failure lies in the message.
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("not a map: array") << QByteArray::fromHex("80");
    QTest::newRow("not a map: invalid UTF-8 text at the top") << QByteArray::fromHex("62c328");
    QTest::newRow("empty payload") << QByteArray();
    QTest::newRow("map without a type") << QByteArray::fromHex("a0");
    QTest::newRow("unknown type") << QByteArray::fromHex("a1"
                                                         "6474797065"
                                                         "64706f6b65");
    // A duplicate key is refused even when its value is identical.
    QTest::newRow("duplicate key") << QByteArray::fromHex("a2"
                                                          "6474797065"
                                                          "6777656c636f6d65"
                                                          "6474797065"
                                                          "6777656c636f6d65");
    QTest::newRow("unknown key") << QByteArray::fromHex("a2"
                                                        "6474797065"
                                                        "6777656c636f6d65"
                                                        "6178"
                                                        "01");
    // Each type allows only its own keys. messagesKeepTheirBytes shows that welcome carries no id.
    QTest::newRow("key its type does not have") << QByteArray::fromHex("a2"
                                                                       "6474797065"
                                                                       "6777656c636f6d65"
                                                                       "626964"
                                                                       "01");
    QTest::newRow("key its type needs is missing") << QByteArray::fromHex("a3"
                                                                          "6474797065"
                                                                          "6463616c6c"
                                                                          "626964"
                                                                          "01"
                                                                          "626f70"
                                                                          "6158");
    QTest::newRow("integer key") << QByteArray::fromHex("a1"
                                                        "01"
                                                        "01");
    QTest::newRow("invalid UTF-8 key") << QByteArray::fromHex("a1"
                                                              "62c328"
                                                              "01");
    QTest::newRow("invalid UTF-8 in a value") << callWithRawArg(QByteArray::fromHex("62c328"));
    QTest::newRow("UTF-8 of a surrogate") << callWithRawArg(QByteArray::fromHex("63eda080"));
    QTest::newRow("overlong UTF-8") << callWithRawArg(QByteArray::fromHex("62c0af"));
    QTest::newRow("UTF-8 beyond U+10FFFF") << callWithRawArg(QByteArray::fromHex("64f4908080"));
    QTest::newRow("UTF-8 cut short") << callWithRawArg(QByteArray::fromHex("62e282"));
    QTest::newRow("invalid UTF-8 in one chunk") << callWithRawArg(QByteArray::fromHex("7f616162c328ff"));
    QTest::newRow("bytes chunk in a text") << callWithRawArg(QByteArray::fromHex("7f4161ff"));
    QTest::newRow("text of unknown length inside one") << callWithRawArg(QByteArray::fromHex("7f7f6161ffff"));
    QTest::newRow("reserved item head") << callWithRawArg(QByteArray::fromHex("1c"));
    QTest::newRow("integer of unknown length") << callWithRawArg(QByteArray::fromHex("1f"));
    QTest::newRow("integer head cut short") << callWithRawArg(QByteArray::fromHex("1a0000"));
    QTest::newRow("break where a value belongs") << callWithRawArg(QByteArray::fromHex("ff"));
    QTest::newRow("array of unknown length without its break") << callWithRawArg(QByteArray::fromHex("9f01"));
    // Plain integers must fit in 32 bits. Larger values must come tagged, and a tagged value must
    // still fit the signed 64-bit range.
    QTest::newRow("plain integer 2^31") << callWithRawArg(QByteArray::fromHex("1a80000000"));
    QTest::newRow("plain integer -2^31-1") << callWithRawArg(QByteArray::fromHex("3a80000000"));
    QTest::newRow("unsigned above 2^63") << callWithRawArg(QByteArray::fromHex("1bffffffffffffffff"));
    QTest::newRow("tagged integer above 2^63-1")
        << callWithRawArg(QByteArray::fromHex("c61b8000000000000000"));
    QTest::newRow("tagged text") << callWithRawArg(QByteArray::fromHex("c66161"));
    QTest::newRow("unknown tag") << callWithRawArg(QByteArray::fromHex("c11a5f000000"));
    QTest::newRow("map as a value") << callWithRawArg(QByteArray::fromHex("a0"));
    QTest::newRow("undefined") << callWithRawArg(QByteArray::fromHex("f7"));
    QTest::newRow("simple value 16") << callWithRawArg(QByteArray::fromHex("f0"));
    // Forty levels of nesting are enough to be refused, while the shallower nesting in
    // valuesKeepTheirType passes.
    QTest::newRow("arrays nested too deeply")
        << callWithRawArg(QByteArray(40, char(0x81)) + QByteArray::fromHex("01"));
    // A length claim larger than the bytes present is a bad message, not Incomplete, because the
    // frame around it is already whole.
    QTest::newRow("text longer than the frame") << callWithRawArg(QByteArray::fromHex("7a7fffffff41"));
    QTest::newRow("array claiming 2^32 items") << callWithRawArg(QByteArray::fromHex("9b000000010000000001"));
    QTest::newRow("stray break after a string in a counted array")
        << callWithRawArg(QByteArray::fromHex("9b00000000100000046161ff40"));
    // MaxValues + 1 filler bytes after the array head push the value count one past the cap,
    // however small each value is.
    QTest::newRow("more values than a message may hold") << callWithRawArg(
        QByteArray::fromHex("9a00100001") + QByteArray(WireCodec::MaxValues + 1, char(0xf6)));
    // Running out of payload inside the args is also BadMessage rather than Incomplete, since the
    // frame has ended.
    QTest::newRow("truncated inside the args") << callWithRawArg(QByteArray::fromHex("82"));
    // Anything left after the top-level map is refused, so a payload holds exactly one message.
    QTest::newRow("bytes after the map") << QByteArray::fromHex("a1"
                                                                "6474797065"
                                                                "6777656c636f6d65"
                                                                "00");
    // An id must be a non-negative integer. The next row gives the same id as text.
    QTest::newRow("negative id") << QByteArray::fromHex("a3"
                                                        "6474797065"
                                                        "656572726f72"
                                                        "626964"
                                                        "20"
                                                        "676d657373616765"
                                                        "6161");
    QTest::newRow("text id") << QByteArray::fromHex("a3"
                                                    "6474797065"
                                                    "656572726f72"
                                                    "626964"
                                                    "6131"
                                                    "676d657373616765"
                                                    "6161");
    // Here callWithRawArgs supplies the whole args value rather than a single element, so args
    // itself is not an array.
    QTest::newRow("args not an array") << callWithRawArgs(QByteArray::fromHex("01"));
    QTest::newRow("a row that is not an array") << QByteArray::fromHex("a3"
                                                                       "6474797065"
                                                                       "64726f7773"
                                                                       "626964"
                                                                       "01"
                                                                       "64726f7773"
                                                                       "8101");
    // All rows in a Rows message must have the same length.
    QTest::newRow("rows of different lengths") << QByteArray::fromHex("a3"
                                                                      "6474797065"
                                                                      "64726f7773"
                                                                      "626964"
                                                                      "01"
                                                                      "64726f7773"
                                                                      "82810180");
    QTest::newRow("a field name that is not text") << QByteArray::fromHex("a4"
                                                                          "6474797065"
                                                                          "657461626c65"
                                                                          "626964"
                                                                          "01"
                                                                          "666669656c6473"
                                                                          "8101"
                                                                          "65636f756e74"
                                                                          "00");
    // Sizes and counts must not be negative.
    QTest::newRow("negative count") << QByteArray::fromHex("a3"
                                                           "6474797065"
                                                           "6673747265616d"
                                                           "626964"
                                                           "01"
                                                           "6473697a65"
                                                           "20");
}

// Each payload is correctly framed, so parse must refuse the message with an error but still
// consume the whole frame. TestWireServer's ErrorReply ending depends on this, since the session
// goes on after such a message.
void TestWireCodec::badMessages()
{
    QFETCH(QByteArray, payload);
    const QByteArray frame = frameOf(payload);
    const WireCodec::Parsed p = WireCodec::parse(frame);
    QCOMPARE(p.status, Status::BadMessage);
    QVERIFY(!p.error.isEmpty());
    QCOMPARE(p.consumed, frame.size()); // the stream stays in step
}

// A QDate is refused with an error that names its type. The largest qulonglong is refused too; it
// lies above the largest signed 64-bit value.
void TestWireCodec::valuesThatCannotTravel()
{
    QByteArray frame;
    QString error;
    QVERIFY(!WireCodec::encodeMessage(resultWith(QDate(2024, 1, 2)), &frame, &error));
    QVERIFY(error.contains(u"QDate"));
    QVERIFY(!WireCodec::encodeMessage(
        resultWith(QVariant(std::numeric_limits<qulonglong>::max())), &frame, &error));
}

// A text of MaxFrameSize 'x' characters cannot fit, together with its keys, in a frame of
// MaxFrameSize bytes, so encoding fails. With 100 characters fewer it fits.
void TestWireCodec::oversizeMessageIsNotEncoded()
{
    QByteArray frame;
    QString error;
    WireMessage m;
    m.type = Type::Error;
    m.message = QString(WireCodec::MaxFrameSize, u'x');
    QVERIFY(!WireCodec::encodeMessage(m, &frame, &error));
    QVERIFY(!error.isEmpty());
    m.message.resize(WireCodec::MaxFrameSize - 100);
    QVERIFY2(WireCodec::encodeMessage(m, &frame, &error), qPrintable(error));
    // The near-limit frame must also pass parse's own size check, so encoder and decoder agree on
    // the limit.
    QCOMPARE(WireCodec::parse(frame).status, Status::Complete);
}

// 100,000 rows of 10 fields leave in packets, each a valid frame under the limit, and come back whole.
void TestWireCodec::rowPacketsStayUnderTheLimit()
{
    // RowPacketWriter(3) writes Rows frames with id 3, as the check on each frame below confirms.
    RowPacketWriter writer(3);
    QList<QByteArray> frames;
    QString error;
    const int rowCount = 100000;
    for (int i = 0; i < rowCount; ++i) {
        const QVariantList row = { QStringLiteral("0101%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("商品名称 %1").arg(i), QStringLiteral("规格型号"), QStringLiteral("个"),
            qlonglong(i % 4), qlonglong(i), 12.5, QVariant(), QStringLiteral("备注"), qlonglong(0) };
        // Full means the row did not fit in the current packet. The packet is taken and the same
        // row is appended to the next one, where it must be Added.
        RowPacketWriter::Append added = writer.append(row, &error);
        if (added == RowPacketWriter::Append::Full) {
            frames << writer.takeFrame();
            added = writer.append(row, &error);
        }
        QCOMPARE(added, RowPacketWriter::Append::Added);
        // When the writer reports itself full after an add, its packet is taken before the next
        // row.
        if (writer.isFull())
            frames << writer.takeFrame();
    }
    // The last, partly filled packet is taken only if it holds rows.
    if (writer.rowCount() > 0)
        frames << writer.takeFrame();
    // More than one frame shows that the rows needed several packets.
    QVERIFY(frames.size() > 1);
    qint64 received = 0;
    for (const QByteArray& frame : std::as_const(frames)) {
        // Each frame, header included, stays within HeaderSize + MaxFrameSize bytes.
        QVERIFY(frame.size() <= WireCodec::HeaderSize + WireCodec::MaxFrameSize);
        const WireCodec::Parsed p = WireCodec::parse(frame);
        QCOMPARE(p.status, Status::Complete);
        QCOMPARE(p.message.type, Type::Rows);
        QCOMPARE(p.message.id, 3);
        for (const QVariantList& row : p.message.rows) {
            QCOMPARE(row.size(), 10);
            // Column 5 holds the row index. Counting across all frames checks that every row
            // arrives once and in order.
            QCOMPARE(row[5], QVariant(qlonglong(received)));
            ++received;
        }
    }
    QCOMPARE(received, rowCount);
}

void TestWireCodec::rowTooLargeForAnyPacket()
{
    // Checks the three answers of append: a small row is Added, and a large row behind it is Full.
    // A row too large for any packet is Failed with an error and leaves the writer empty.
    RowPacketWriter writer(1);
    QString error;
    QCOMPARE(writer.append({ QByteArray(100, 'a') }, &error), RowPacketWriter::Append::Added);
    // Here Full rather than Failed tells the caller to take the frame and retry the row in an
    // empty packet.
    QCOMPARE(writer.append({ QByteArray(WireCodec::MaxFrameSize - 50, 'b') }, &error),
        RowPacketWriter::Append::Full);
    // takeFrame empties the writer, so the next append meets an empty packet.
    writer.takeFrame();
    // A value of MaxFrameSize bytes cannot fit once framing is added, so even an empty packet
    // answers Failed.
    QCOMPARE(
        writer.append({ QByteArray(WireCodec::MaxFrameSize, 'c') }, &error), RowPacketWriter::Append::Failed);
    QVERIFY(!error.isEmpty());
    QCOMPARE(writer.rowCount(), 0);
    // takeFrame on a writer with no rows still gives a well-formed Rows frame.
    const WireCodec::Parsed p = WireCodec::parse(writer.takeFrame());
    QCOMPARE(p.status, Status::Complete);
    QVERIFY(p.message.rows.isEmpty());
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestWireCodec)
#include "TestWireCodec.moc"

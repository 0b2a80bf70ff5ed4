#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A small CBOR decoder over bytes in memory, the counterpart of CborWriter: it reads item heads,
// strings and container bounds, checking each against the bytes left, so no length or count is
// trusted beyond the data. Text must be valid UTF-8 (as QCborStreamReader checks it). What a
// message may hold is WireMessageReader's business; this class only refuses malformed CBOR, and
// then error() says why. Reading straight from the bytes costs a fraction of QCborStreamReader's
// per-item work, which every call and reply pays on both sides.
class CborReader {
public:
    enum Major : quint8 { Unsigned, Negative, Bytes, Text, Array, Map, Tag, Simple };

    // An item's head: its major type, the low five bits, and the argument they give (a number, a
    // length or count unless indefinite, a tag, a simple value or a float's bits).
    struct Head {
        Major major = Unsigned;
        quint8 info = 0;
        quint64 value = 0;
        bool indefinite() const { return info == 31; }
        bool isBreak() const { return major == Simple && info == 31; }
    };

    // An array or map being read: how many items (a map: entries) are left when it says so.
    struct Container {
        bool indefinite = false;
        quint64 left = 0;
    };

    explicit CborReader(QByteArrayView data)
        : data(data)
    {
    }

    qsizetype bytesLeft() const { return data.size() - pos; }
    const QString& error() const { return failure; }

    // The next item's head, taken; false when the data ends or the head is malformed.
    bool readHead(Head* head);

    // After an array's or map's head: its bounds. hasNext() says whether another item (entry)
    // follows and counts it; leave() takes the closing break of an indefinite one.
    static Container enter(const Head& head) { return { head.indefinite(), head.value }; }
    bool hasNext(Container& container);
    bool leave(const Container& container);

    // After a text or byte string's head: its contents, chunk by chunk when indefinite.
    bool readText(const Head& head, QString* out);
    bool readBytes(const Head& head, QByteArray* out);

    // A float head's value (half, single or double precision).
    static double floatValue(const Head& head);

private:
    bool fail(const QString& why);
    template <class Append> bool readString(const Head& head, Append append);

    QByteArrayView data;
    qsizetype pos = 0;
    QString failure;
};

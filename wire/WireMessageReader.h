#pragma once

#include "wire/CborReader.h"
#include "wire/WireKeys.h"
#include "wire/WireMessage.h"
#include "wire/WireRowSink.h"

#include <QByteArrayView>

// Reads one message map from a CBOR payload, checking each item as it goes: unique known keys,
// the keys its type needs and no others, integers in range, valid UTF-8, no trailing bytes, rows
// of one width. A Rows message's rows go to the sink when there is one, else into message.rows.
class WireMessageReader {
public:
    WireMessageReader(QByteArrayView payload, WireRowSink* sink);

    // false: *message is half filled and `error` says why.
    bool read(WireMessage* message);

    QString error;
    qsizetype rowCount = 0;
    qsizetype rowWidth = -1; // -1: no rows

private:
    using Head = CborReader::Head;

    bool fail(const QString& message);
    bool failCbor();

    bool readEntry(WireKeys::Key key, WireMessage* m, QString* typeName);
    bool readType(WireMessage* m, QString* typeName);
    bool readText(QString* out);
    bool readId(qint32* out);
    bool readCount(qint64* out);
    template <class Target> bool readInteger(const Head& head, Target& out, bool wide);
    template <class Target> bool readValue(Target& out, int depth);
    bool readArrayHead(Head* head);
    bool enterArray(const Head& head, int depth, CborReader::Container* array);
    bool readList(const Head& head, QVariantList* out, int depth);
    bool readList(QVariantList* out, int depth);
    bool readRows(QList<QVariantList>* out);
    bool readRowsInto(WireRowSink& out);
    bool readFields(QStringList* out);

    CborReader r;
    WireRowSink* sink;
    qsizetype values = 0;
};

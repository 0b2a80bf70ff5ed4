/*
 * Writes a message as a definite-length CBOR map holding exactly the keys WireKeys::of() gives for
 * its type. Keys are emitted in the order of WireKeys::all(), each name followed by the value
 * writeEntry() picks for it. Writing stops at the first value the CborWriter refuses.
 */
#include "wire/WireMessageWriter.h"

#include "wire/CborWriter.h"
#include "wire/WireKeys.h"

#include <bit>

namespace {

bool writeEntry(CborWriter& w, WireKeys::Key key, const WireMessage& m, QString* error)
{
    switch (key) {
    case WireKeys::KeyType:
        w.writeText(WireMessage::typeName(m.type));
        return true;
    case WireKeys::KeyId:
        w.writeInt32(m.id);
        return true;
    case WireKeys::KeyGuid:
        w.writeText(m.guid);
        return true;
    case WireKeys::KeyOperation:
        w.writeText(m.operation);
        return true;
    case WireKeys::KeyMessage:
        w.writeText(m.message);
        return true;
    case WireKeys::KeyResult:
        return w.writeValue(m.result, error);
    case WireKeys::KeyArgs:
        return w.writeValue(m.args, error);
    case WireKeys::KeyRows:
        // The outer array's length is written first, then each row as a list value. A row that
        // fails leaves this array unfinished.
        w.startArray(quint64(m.rows.size()));
        for (const QVariantList& row : m.rows) {
            if (!w.writeValue(row, error))
                return false;
        }
        return true;
    case WireKeys::KeyFields:
        return w.writeValue(m.fields, error);
    case WireKeys::KeyRowsSent:
        w.writeInt64(m.rowsSent);
        return true;
    case WireKeys::KeyStreamSize:
        w.writeInt64(m.streamSize);
        return true;
    }
    *error = QStringLiteral("unknown key");
    return false;
}

} // namespace

bool WireMessageWriter::write(CborWriter& w, const WireMessage& m, QString* error)
{
    const quint16 keys = WireKeys::of(m.type);
    // The map's entry count is the number of bits in the key set. For example, a Call has Type,
    // Id, Operation and Args, which gives 4.
    w.startMap(quint64(std::popcount(keys)));
    for (const WireKeys::Entry& e : WireKeys::all()) {
        if (keys & e.key) {
            w.writeAscii(e.name);
            if (!writeEntry(w, e.key, m, error))
                return false;
        }
    }
    return true;
}

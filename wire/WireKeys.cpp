/*
 * Maps each key bit to its name on the wire and gives the set of keys each message type must
 * carry. The order of Entries is the order in which the writer emits keys. name() and find()
 * search the table linearly in both directions.
 */
#include "wire/WireKeys.h"

namespace {

constexpr WireKeys::Entry Entries[] = {
    { WireKeys::KeyType, "type" },
    { WireKeys::KeyId, "id" },
    { WireKeys::KeyGuid, "guid" },
    { WireKeys::KeyOperation, "op" },
    { WireKeys::KeyMessage, "message" },
    { WireKeys::KeyResult, "result" },
    { WireKeys::KeyArgs, "args" },
    { WireKeys::KeyRows, "rows" },
    { WireKeys::KeyFields, "fields" },
    { WireKeys::KeyRowsSent, "count" },
    { WireKeys::KeyStreamSize, "size" },
};

} // namespace

std::span<const WireKeys::Entry> WireKeys::all()
{
    return Entries;
}

const char* WireKeys::name(Key key)
{
    for (const Entry& e : Entries) {
        if (e.key == key)
            return e.name;
    }
    // A key that is not in the table gets an empty name.
    return "";
}

WireKeys::Key WireKeys::find(QStringView name)
{
    for (const Entry& e : Entries) {
        if (name == QLatin1StringView(e.name))
            return e.key;
    }
    // Key(0) has no bit set, so the reader's `!key` test rejects any unknown name.
    return Key(0);
}

quint16 WireKeys::of(WireMessage::Type type)
{
    using Type = WireMessage::Type;
    switch (type) {
    case Type::Hello:
        return KeyType | KeyGuid;
    case Type::Welcome:
        return KeyType;
    case Type::Refused:
        return KeyType | KeyMessage;
    case Type::Call:
        return KeyType | KeyId | KeyOperation | KeyArgs;
    case Type::Result:
        return KeyType | KeyId | KeyResult | KeyArgs;
    case Type::Error:
        return KeyType | KeyId | KeyMessage;
    case Type::Rows:
        return KeyType | KeyId | KeyRows;
    case Type::Table:
        return KeyType | KeyId | KeyFields | KeyRowsSent;
    case Type::Stream:
        return KeyType | KeyId | KeyStreamSize;
    }
    // Any value outside the listed types has an empty key set, which no message can match.
    return 0;
}

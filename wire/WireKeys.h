#pragma once

#include "wire/WireMessage.h"

#include <QStringView>
#include <span>

// The keys of a message map, each carrying one member of WireMessage. A type has a fixed set of
// keys, all of them required; a message is written with its keys in the order of all().
class WireKeys {
public:
    enum Key : quint16 {
        KeyType = 1 << 0,
        KeyId = 1 << 1,
        KeyGuid = 1 << 2,
        KeyOperation = 1 << 3,
        KeyMessage = 1 << 4,
        KeyResult = 1 << 5,
        KeyArgs = 1 << 6,
        KeyRows = 1 << 7,
        KeyFields = 1 << 8,
        KeyRowsSent = 1 << 9,
        KeyStreamSize = 1 << 10,
    };

    struct Entry {
        Key key;
        const char* name;
    };

    static std::span<const Entry> all();
    static const char* name(Key key);
    static Key find(QStringView name); // Key(0) when unknown
    static quint16 of(WireMessage::Type type);
};

#pragma once

#include "wire/WireMessage.h"

class CborWriter;

// Writes a message as a CBOR map of exactly the keys its type has.
class WireMessageWriter {
public:
    // false (and *error) for a value that cannot travel.
    static bool write(CborWriter& w, const WireMessage& message, QString* error);
};

/*
 * Makes, prints and parses 16-byte GUIDs. Creation fills the struct as raw bytes, while printing
 * and parsing handle each field as a number in one fixed 38-character layout.
 */
#include "foundation/core/guid.h"

#include <cstring>

#include "foundation/core/byte_order.h"
#include "foundation/core/random.h"
#include "foundation/text/numbers.h"
#include "host/kernel/system_random.h"

namespace zt {

bool guidsEqual(const Guid& a, const Guid& b) {
    return bytesEqual(&a, &b, sizeof(Guid));
}

void createGuid(Guid& guid) {
    uint8_t bytes[16];
    if (!host::getRandomBytes(bytes, sizeof bytes))
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(processRandomBelow(256));
    // Version 4 (random) in the high nibble of data3, the RFC 4122 variant in data4[0].
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    // data3 lies in bytes 6 and 7, low byte first on a little-endian processor, so its version
    // nibble is in bytes[7]. Here 0xFF becomes 0xBF.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    static_assert(sizeof(Guid) == sizeof bytes);
    std::memcpy(&guid, bytes, sizeof bytes);
}

String guidToString(const Guid& guid) {
    String out =
        u"{" + intToHex(guid.data1, 8) + u"-" + intToHex(guid.data2, 4) + u"-" + intToHex(guid.data3, 4) + u"-";
    for (int i = 0; i < 8; ++i) {
        if (i == 2) out += u'-';
        out += intToHex(guid.data4[i], 2);
    }
    return out + u"}";
}

bool stringToGuid(const String& text, Guid& guid) {
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return false;
    // Positions count from 1: the dash at 10 is text[9], behind the brace and eight digits.
    for (int32_t dash : {10, 15, 20, 25})
        if (text[dash - 1] != u'-') return false;
    // Parsing into a local leaves the caller's guid untouched when a later field fails.
    Guid parsed{};
    if (!parseHexDigits(text, 2, 8, parsed.data1) || !parseHexDigits(text, 11, 4, parsed.data2) ||
        !parseHexDigits(text, 16, 4, parsed.data3))
        return false;
    const int32_t bytePositions[8] = {21, 23, 26, 28, 30, 32, 34, 36};
    for (int i = 0; i < 8; ++i)
        if (!parseHexDigits(text, bytePositions[i], 2, parsed.data4[i])) return false;
    guid = parsed;
    return true;
}

} // namespace zt

#pragma once
// Icon and cursor files built in the tests, field by field, and the 32-bit icon images they hold.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"
#include "tests/imaging/bmp/bmp_test_files.h"

namespace zt::test {

struct IconEntryBytes {
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t colorCount = 0;
    uint16_t planes = 1;    // a cursor's hot-spot x
    uint16_t bitCount = 32; // a cursor's hot-spot y
    Bytes image;
};

// Header, directory (images in order right after it), images.
inline Bytes iconDirectoryFile(uint16_t type, const std::vector<IconEntryBytes>& entries) {
    Bytes out;
    putLe(out, 0, 2);              // reserved
    putLe(out, type, 2);           // 1 icon, 2 cursor
    putLe(out, entries.size(), 2); // count
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
    for (const IconEntryBytes& e : entries) {
        out.insert(out.end(), {e.width, e.height, e.colorCount, 0}); // sizes, colours, reserved
        putLe(out, e.planes, 2);
        putLe(out, e.bitCount, 2);
        putLe(out, e.image.size(), 4); // bytes in resource
        putLe(out, offset, 4);         // image offset
        offset += static_cast<uint32_t>(e.image.size());
    }
    for (const IconEntryBytes& e : entries) out.insert(out.end(), e.image.begin(), e.image.end());
    return out;
}

// A 32-bit icon image of one colour (blue, green, red, alpha in memory order): an info header of
// doubled height, the rows, then an AND mask that hides nothing.
inline Bytes iconImage32(int32_t width, int32_t height, uint32_t bgra) {
    BmpFields f;
    f.width = width;
    f.height = 2 * height;
    f.bits = 32;
    for (int32_t i = 0; i < width * height; ++i) putLe(f.pixels, bgra, 4);
    Bytes out = bmpInfoHeader(f);
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    out.resize(out.size() + static_cast<std::size_t>((width + 31) / 32 * 4 * height), 0);
    return out;
}

} // namespace zt::test

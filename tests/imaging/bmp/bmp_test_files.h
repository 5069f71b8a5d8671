#pragma once
// BMP files and container payloads built in the tests, field by field.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt::test {

inline void putLe(Bytes& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The fields of a BMP file; what is left unset takes the value a well-formed file has.
struct BmpFields {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint16_t planes = 1;
    uint32_t colorsUsed = 0;
    // Colours as 0xAARRGGBB, stored blue, green, red, reserved.
    std::vector<uint32_t> palette;
    // 40, or the size of a longer header (52 and more hold the masks, 56 and more alpha too).
    uint32_t headerSize = 40;
    // Red, green, blue (and alpha) masks: after a 40-byte info header, inside a longer one.
    std::vector<uint32_t> masks;
    // The stored rows (or run-length data) as they go in the file.
    Bytes pixels;
    std::optional<uint32_t> pixelOffset;
    std::optional<uint32_t> fileSize;
    uint16_t type = 0x4D42;
};

inline Bytes bmpInfoHeader(const BmpFields& f) {
    Bytes out;
    putLe(out, f.headerSize, 4);       // header size
    putLe(out, uint32_t(f.width), 4);  // width
    putLe(out, uint32_t(f.height), 4); // height, negative = top-down
    putLe(out, f.planes, 2);           // planes
    putLe(out, f.bits, 2);             // bits per pixel
    putLe(out, f.compression, 4);      // compression
    putLe(out, f.pixels.size(), 4);    // image size
    putLe(out, 2835, 4);               // pixels per metre, x
    putLe(out, 2835, 4);               // pixels per metre, y
    putLe(out, f.colorsUsed, 4);       // colours used
    putLe(out, 0, 4);                  // colours important
    for (uint32_t m : f.masks) putLe(out, m, 4);
    out.resize(std::max<std::size_t>(out.size(), f.headerSize), 0); // the rest of a longer header
    for (uint32_t c : f.palette) putLe(out, c, 4);
    return out;
}

inline Bytes bmpFile(const BmpFields& f) {
    const Bytes info = bmpInfoHeader(f);
    const uint32_t offset = f.pixelOffset.value_or(uint32_t(14 + info.size()));
    Bytes out;
    putLe(out, f.type, 2);                                                            // "BM"
    putLe(out, f.fileSize.value_or(uint32_t(14 + info.size() + f.pixels.size())), 4); // file size
    putLe(out, 0, 4);                                                                 // two reserved words
    putLe(out, offset, 4);                                                            // pixel offset
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    return out;
}

// Raw deflate (no zlib header) of bytes, as zlib makes it.
inline Bytes rawDeflate(const Bytes& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline Ref<MemoryStream> streamOfBytes(const Bytes& bytes, const Bytes& prefix = {}) {
    Ref<MemoryStream> stream = MemoryStream::create();
    Bytes all = prefix;
    all.insert(all.end(), bytes.begin(), bytes.end());
    if (!all.empty())
        stream->writeFrom(all.data(), static_cast<int32_t>(all.size()) - 1, static_cast<int32_t>(all.size()));
    stream->seek(static_cast<int64_t>(prefix.size()));
    return stream;
}

} // namespace zt::test

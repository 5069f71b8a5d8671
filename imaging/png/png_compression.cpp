/*
 * Computes the chunk checksum and runs zlib over whole memory buffers. Both directions return a
 * ZlibResult: on failure ok is false, error holds a text and bytes is empty. Inflating grows its
 * output in steps under a caller's limit, while deflating sizes the buffer once for the worst
 * case.
 */
#include "imaging/png/png_compression.h"

#include <array>

#include <zlib.h>

#include "foundation/streams/zlib_binding.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

// Built on first use. Entry 128 shifts right seven times to 1, and the eighth step then yields
// 0xEDB88320.
const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// z.msg can be null, for instance on Z_BUF_ERROR, so the generic text for the code stands in.
std::string zlibMessage(const z_stream& z, int result) {
    if (z.msg) return z.msg;
    return zError(result);
}

} // namespace

// No complement happens here, so a result can be passed back in to continue over the next buffer.
uint32_t pngCrc32(uint32_t crc, const uint8_t* bytes, std::size_t count) {
    const auto& table = crcTable();
    for (std::size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

ZlibResult inflateToMemory(const uint8_t* bytes, std::size_t count, std::size_t limit) {
    constexpr std::size_t step = 256;
    ZlibResult result;
    z_stream z{};
    z.zalloc = zlibAlloc;
    z.zfree = zlibFree;
    int rc = callInflateInit(&z, zlibVersionText(), static_cast<int>(sizeof z));
    if (rc != Z_OK) {
        result.error = zlibMessage(z, rc);
        return result;
    }
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(count);
    while (rc != Z_STREAM_END) {
        if (result.bytes.size() >= limit) {
            result.error = pngTexts::inflateLimit;
            break;
        }
        const std::size_t used = result.bytes.size();
        result.bytes.resize(used + step);
        z.next_out = result.bytes.data() + used;
        z.avail_out = static_cast<uInt>(step);
        // Input that ends early finally makes no progress and returns Z_BUF_ERROR, which ends the
        // loop.
        rc = callInflate(&z, Z_NO_FLUSH);
        result.bytes.resize(used + step - z.avail_out);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            result.error = zlibMessage(z, rc);
            break;
        }
    }
    callInflateEnd(&z);
    // The last step may overshoot: with limit 300 and 400 bytes of output, the second round starts
    // at 256, below the limit, and ends at 400.
    if (rc == Z_STREAM_END && result.bytes.size() > limit) result.error = pngTexts::inflateLimit;
    result.ok = result.error.empty();
    if (!result.ok) result.bytes.clear();
    return result;
}

ZlibResult deflateToMemory(const uint8_t* bytes, std::size_t count, int level) {
    ZlibResult result;
    uLongf length = compressBound(static_cast<uLong>(count));
    result.bytes.resize(length);
    // length goes in as the capacity and comes back as the compressed size, hence the second
    // resize.
    const int rc = compress2(result.bytes.data(), &length, bytes, static_cast<uLong>(count), level);
    if (rc != Z_OK) {
        result.error = zError(rc);
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(length);
    result.ok = true;
    return result;
}

} // namespace zt

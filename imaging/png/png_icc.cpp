#include "imaging/png/png_icc.h"

#include <algorithm>
#include <cstring>

#include "imaging/imaging_constants.h"
#include "imaging/png/png_compression.h"

namespace zt {

namespace {

// Profile name (at most 79 bytes), its 0 byte and the compression-method byte.
constexpr uint32_t profileHeadMax = 81;

bool readBigEndian32(Stream& stream, uint32_t& value) {
    uint8_t b[4];
    if (stream.readFully(b, 4) != 4) return false;
    value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

Bytes readProfile(Stream& stream, uint32_t length) {
    const int64_t dataStart = stream.position();
    uint8_t head[profileHeadMax];
    const int32_t got = stream.readFully(head, static_cast<int32_t>(std::min(length, profileHeadMax)));
    if (got < 2) return {};
    const auto* zero = static_cast<const uint8_t*>(std::memchr(head, 0, got));
    if (!zero) return {};
    const uint32_t nameLength = static_cast<uint32_t>(zero - head);
    // The method byte must be among the bytes read, which keeps the rest of the length positive.
    if (nameLength + 1 >= static_cast<uint32_t>(got)) return {};
    if (head[nameLength + 1] != 0) return {};
    stream.seek(dataStart + nameLength + 2);
    const uint32_t remaining = length - nameLength - 2;
    // A chunk that claims more than the stream holds is cut off: nothing to allocate for.
    if (remaining > stream.size() - stream.position()) return {};
    Bytes packed(remaining);
    if (stream.readFully(packed.data(), static_cast<int32_t>(remaining)) != static_cast<int32_t>(remaining)) return {};
    ZlibResult profile = inflateToMemory(packed.data(), packed.size(), pngTexts::maxProfileSize);
    return profile.ok ? std::move(profile.bytes) : Bytes();
}

} // namespace

Bytes extractPngIccProfile(Stream& stream) {
    uint8_t signature[8];
    if (stream.readFully(signature, 8) != 8 || std::memcmp(signature, pngTexts::signature, 8) != 0) return {};
    while (stream.size() - stream.position() > 11) {
        uint32_t length = 0;
        if (!readBigEndian32(stream, length)) return {};
        length &= 0x7FFFFFFF;
        char type[4];
        if (stream.readFully(reinterpret_cast<uint8_t*>(type), 4) != 4) return {};
        if (std::memcmp(type, "iCCP", 4) == 0) return readProfile(stream, length);
        stream.seek(stream.position() + int64_t(length) + 4);
    }
    return {};
}

} // namespace zt

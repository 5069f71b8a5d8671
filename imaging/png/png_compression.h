#pragma once
// Whole-buffer zlib helpers and the CRC-32 of PNG chunks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/core/types.h"

namespace zt {

// CRC-32 update as the PNG standard defines it (reflected, polynomial 0xEDB88320); the caller
// starts with 0xFFFFFFFF and complements the final value.
uint32_t pngCrc32(uint32_t crc, const uint8_t* bytes, std::size_t count);

struct ZlibResult {
    Bytes bytes;
    std::string error;
    bool ok = false;
};

// Inflates one complete zlib stream. Output beyond limit bytes fails the call, so that a few
// bytes of hostile input cannot expand into gigabytes.
ZlibResult inflateToMemory(const uint8_t* bytes, std::size_t count, std::size_t limit);
// One complete zlib stream at the given level.
ZlibResult deflateToMemory(const uint8_t* bytes, std::size_t count, int level);

} // namespace zt

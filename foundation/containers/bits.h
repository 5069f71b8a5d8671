#pragma once
// Bit counts, powers of two, per-byte bit tables and a growable bit array.
#include <cstdint>

#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"

namespace zt {

// Per-byte tables, built at module start.
struct BitTables {
    uint8_t reversed[256];
    uint8_t popCount[256];
    uint8_t leadingZeros[256];  // 8 for 0
    uint8_t trailingZeros[256]; // 8 for 0
};
const BitTables& bitTables();

int32_t popCount32(uint32_t value);
int32_t popCountByTable(uint32_t value);
// The smallest power of two at or above n (0 for 0); defined up to 2^30.
uint32_t nextPowerOfTwo(uint32_t n);

// Bit i lives in byte i / 8 at bit i % 8, least significant first; bits at or beyond the count
// are always 0.
class BitArray : public RefCountedObject {
public:
    explicit BitArray(int32_t count = 0);
    int32_t count() const { return count_; }
    void setCount(int32_t n);
    // False outside 0..count-1.
    bool get(int32_t i) const;
    // Ignored outside 0..count-1.
    void set(int32_t i, bool value);
    // The first index in [start, start + count) whose bit equals value, else the range end.
    int32_t find(bool value, int32_t start, int32_t count) const;
    // The last index whose bit equals value, else the bit count.
    int32_t findLast(bool value) const;

private:
    int32_t count_ = 0;
    Bytes bytes_;
};

void startBitsModule();

} // namespace zt

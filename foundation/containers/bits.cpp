/*
 * Counts and reverses bits, partly through per-byte tables, and implements a growable bit array.
 * startBitsModule must run before the tables are read: until then they are all zero and
 * popCountByTable returns 0. The other functions and BitArray do not depend on it.
 */
#include "foundation/containers/bits.h"

#include <algorithm>

namespace zt {

namespace {

BitTables tables;

} // namespace

const BitTables& bitTables() {
    return tables;
}

void startBitsModule() {
    // The bytes are reversed nibble by nibble from the reversal of a nibble.
    uint8_t nibble[16];
    for (int32_t n = 0; n < 16; ++n)
        nibble[n] = static_cast<uint8_t>((n & 1) << 3 | (n & 2) << 1 | (n & 4) >> 1 | (n & 8) >> 3);
    for (int32_t b = 0; b < 256; ++b) {
        // The low nibble, reversed, becomes the high one: 0x12 gives 4 and 8, so 0x48.
        tables.reversed[b] = static_cast<uint8_t>(nibble[b & 0xF] << 4 | nibble[b >> 4]);
        // Relies on b ascending, as the entry for b >> 1 must be filled already: 6 adds 0 to the 2
        // of 3.
        tables.popCount[b] = static_cast<uint8_t>((b & 1) + tables.popCount[b >> 1]);
        uint8_t leading = 8, trailing = 8;
        for (int32_t bit = 7; bit >= 0; --bit)
            if (b & (1 << bit)) {
                leading = static_cast<uint8_t>(7 - bit);
                break;
            }
        for (int32_t bit = 0; bit < 8; ++bit)
            if (b & (1 << bit)) {
                trailing = static_cast<uint8_t>(bit);
                break;
            }
        tables.leadingZeros[b] = leading;
        tables.trailingZeros[b] = trailing;
    }
}

int32_t popCount32(uint32_t value) {
    // Sums bits in pairs, then nibbles, then bytes. The multiplication adds the four byte sums
    // into the top byte, where the maximum of 32 fits.
    value = value - ((value >> 1) & 0x55555555);
    value = (value & 0x33333333) + ((value >> 2) & 0x33333333);
    value = (value + (value >> 4)) & 0x0F0F0F0F;
    return static_cast<int32_t>((value * 0x01010101) >> 24);
}

int32_t popCountByTable(uint32_t value) {
    return tables.popCount[value & 0xFF] + tables.popCount[(value >> 8) & 0xFF] +
           tables.popCount[(value >> 16) & 0xFF] + tables.popCount[value >> 24];
}

uint32_t nextPowerOfTwo(uint32_t n) {
    if (n == 0) return 0;
    // The count of leading zeros is undefined for 0, hence the early return. For 5 it is 29, so
    // highest is 4 and the result 8.
    uint32_t highest = 1u << (31 - __builtin_clz(n));
    return n == highest ? n : highest << 1;
}

BitArray::BitArray(int32_t count) {
    if (count > 0) setCount(count);
}

void BitArray::setCount(int32_t n) {
    if (n == count_) return;
    if (n <= 0) {
        count_ = 0;
        bytes_.clear();
        return;
    }
    if (n < count_) {
        int32_t i = n;
        for (; i < count_ && i % 8 != 0; ++i) set(i, false);
        std::fill(bytes_.begin() + i / 8, bytes_.end(), 0);
    } else {
        // Rounds up to whole bytes: 8 bits take one byte, 9 take two. Added bytes start at 0.
        bytes_.resize((n - 1) / 8 + 1, 0);
    }
    count_ = n;
}

bool BitArray::get(int32_t i) const {
    return i >= 0 && i < count_ && (bytes_[i >> 3] >> (i & 7) & 1);
}

void BitArray::set(int32_t i, bool value) {
    if (i < 0 || i >= count_) return;
    uint8_t mask = static_cast<uint8_t>(1 << (i & 7));
    if (value)
        bytes_[i >> 3] |= mask;
    else
        bytes_[i >> 3] &= static_cast<uint8_t>(~mask);
}

int32_t BitArray::find(bool value, int32_t start, int32_t count) const {
    // A negative start uses up part of the count: start -3 with count 10 searches 0 to 6.
    if (start < 0) {
        count += start;
        start = 0;
    }
    // Summed in 64 bits so that a large count cannot overflow before the clamp.
    int64_t end = std::clamp<int64_t>(static_cast<int64_t>(start) + std::max(count, 0), 0, count_);
    int32_t last = static_cast<int32_t>(end);
    int32_t i = start;
    for (; i < last && i % 8 != 0; ++i)
        if (get(i) == value) return i;
    // A byte of this value holds no match. Skipping it whole needs i on a byte boundary, which the
    // loop above ensures, and eight bits left in the range.
    uint8_t hopeless = value ? 0x00 : 0xFF;
    while (last - i >= 8 && bytes_[i >> 3] == hopeless) i += 8;
    for (; i < last; ++i)
        if (get(i) == value) return i;
    return last;
}

int32_t BitArray::findLast(bool value) const {
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (get(i) == value) return i;
    return count_;
}

} // namespace zt

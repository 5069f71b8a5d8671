#pragma once
// A 256-bit set of byte values.
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zt {

class ByteSet {
public:
    constexpr ByteSet() = default;
    constexpr ByteSet(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) add(b);
    }
    // Every byte of the text.
    static constexpr ByteSet of(std::string_view bytes) {
        ByteSet s;
        for (char c : bytes) s.add(static_cast<uint8_t>(c));
        return s;
    }
    // Every byte from low to high inclusive.
    static constexpr ByteSet range(uint8_t low, uint8_t high) {
        ByteSet s;
        for (int b = low; b <= high; ++b) s.add(static_cast<uint8_t>(b));
        return s;
    }
    constexpr void add(uint8_t b) { bits_[b >> 6] |= uint64_t(1) << (b & 63); }
    constexpr bool contains(uint8_t b) const { return (bits_[b >> 6] >> (b & 63)) & 1; }
    constexpr ByteSet operator|(const ByteSet& o) const {
        ByteSet s;
        for (int i = 0; i < 4; ++i) s.bits_[i] = bits_[i] | o.bits_[i];
        return s;
    }

private:
    uint64_t bits_[4] = {0, 0, 0, 0};
};

} // namespace zt

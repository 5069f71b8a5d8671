/*
 * Checks the byte tables, the 32-bit bit counters, the power-of-two rounding and BitArray against
 * independent answers. The counters and tables are compared with the standard library's bit
 * functions, and BitArray searches with a plain scan over a std::vector<bool>. The random
 * generators have fixed seeds, so a failing value or trial comes back on the next run.
 */
#include "foundation/containers/bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "foundation/core/ref.h"

namespace zt {
namespace {

TEST(Bits, TablesAgreeWithTheStandardLibrary) {
    const BitTables& t = bitTables();
    for (uint32_t b = 0; b < 256; ++b) {
        uint8_t byte = static_cast<uint8_t>(b);
        uint8_t reversed = 0;
        // Bit n moves to bit 7 - n, so 0x01 becomes 0x80.
        for (int bit = 0; bit < 8; ++bit) reversed |= static_cast<uint8_t>(((b >> bit) & 1) << (7 - bit));
        EXPECT_EQ(t.reversed[b], reversed) << b;
        EXPECT_EQ(t.popCount[b], std::popcount(byte)) << b;
        EXPECT_EQ(t.leadingZeros[b], std::countl_zero(byte)) << b;
        EXPECT_EQ(t.trailingZeros[b], std::countr_zero(byte)) << b;
    }
}

TEST(Bits, PopCountsAgree) {
    std::mt19937 random(7);
    uint32_t values[] = {0, 1, 0x80000000, 0xFFFFFFFF, 0x55555555, 0x0F0F0F0F};
    for (uint32_t v : values) {
        EXPECT_EQ(popCount32(v), std::popcount(v));
        EXPECT_EQ(popCountByTable(v), std::popcount(v));
    }
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = random();
        ASSERT_EQ(popCount32(v), std::popcount(v));
        ASSERT_EQ(popCountByTable(v), std::popcount(v));
    }
}

TEST(Bits, NextPowerOfTwo) {
    struct Case {
        uint32_t n, power;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {1u << 30, 1u << 30}, {(1u << 29) + 1, 1u << 30}};
    // Powers of two and zero come back unchanged, and other values round up: 65 gives 128.
    for (const auto& c : cases) EXPECT_EQ(nextPowerOfTwo(c.n), c.power) << c.n;
}

TEST(BitArray, GetSetOutsideTheCountAreHarmless) {
    auto bits = makeRef<BitArray>(20);
    EXPECT_EQ(bits->count(), 20);
    bits->set(-1, true);
    bits->set(20, true);
    EXPECT_FALSE(bits->get(-1));
    EXPECT_FALSE(bits->get(20));
    // With no match, findLast returns the count, here 20, rather than -1.
    EXPECT_EQ(bits->findLast(true), 20);
    bits->set(19, true);
    EXPECT_TRUE(bits->get(19));
    EXPECT_EQ(bits->findLast(true), 19);
    EXPECT_EQ(bits->findLast(false), 18);
    EXPECT_EQ(makeRef<BitArray>(-5)->count(), 0);
}

TEST(BitArray, ShrinkingClearsTheDroppedBits) {
    auto bits = makeRef<BitArray>(40);
    for (int32_t i = 0; i < 40; ++i) bits->set(i, true);
    // Growing back to 40 must show bits 10 to 39 as false, though they were true before the
    // shrink.
    bits->setCount(10);
    bits->setCount(40);
    for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(bits->get(i), i < 10) << i;
    bits->setCount(0);
    EXPECT_EQ(bits->count(), 0);
    bits->setCount(3);
    EXPECT_FALSE(bits->get(0));
}

TEST(BitArray, FindAgreesWithABitByBitScan) {
    std::mt19937 random(3);
    auto bits = makeRef<BitArray>(200);
    std::vector<bool> model(200);
    // Sparse and dense regions make the byte skipping matter for both values.
    for (int32_t i = 0; i < 200; ++i) {
        bool v = i < 100 ? random() % 37 == 0 : random() % 37 != 0;
        bits->set(i, v);
        model[i] = v;
    }
    for (int trial = 0; trial < 2000; ++trial) {
        int32_t start = static_cast<int32_t>(random() % 240) - 20;
        int32_t count = static_cast<int32_t>(random() % 240) - 10;
        bool value = random() & 1;
        int32_t from = start, length = count;
        // A negative start uses up part of the length: start -20 with count 50 searches bits 0 to
        // 29.
        if (from < 0) {
            length += from;
            from = 0;
        }
        int32_t end = std::clamp(from + std::max(length, 0), 0, 200);
        // A search without a match must return the clamped end of its range. Start 50 with count
        // -10 therefore gives 50, and start 219 gives 200.
        int32_t expected = end;
        for (int32_t i = from; i < end; ++i)
            if (model[i] == value) {
                expected = i;
                break;
            }
        ASSERT_EQ(bits->find(value, start, count), expected) << start << " " << count << " " << value;
    }
}

TEST(BitArray, FindInTwentyBits) {
    auto bits = makeRef<BitArray>(20);
    EXPECT_EQ(bits->find(true, 0, 20), 20);
    // Bit 17 lies in the third byte, which twenty bits fill only halfway.
    bits->set(17, true);
    EXPECT_EQ(bits->find(true, 0, 20), 17);
    bits->setCount(10);
    bits->setCount(20);
    EXPECT_FALSE(bits->get(17));
}

} // namespace
} // namespace zt

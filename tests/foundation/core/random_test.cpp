/*
 * Checks the pseudo-random source in its two forms, a shared global sequence and separate
 * generator objects, which give the same numbers for the same seed. Because the shared state is
 * global, each test seeds it before relying on its values.
 */
#include "foundation/core/random.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(Random, SharedSequenceFollowsTheRecurrence) {
    setSharedRandomSeed(0);
    // From seed 0 the multiplied term vanishes, so the first number is the additive constant
    // itself.
    EXPECT_EQ(nextSharedRandom(), 1013904223u);
    EXPECT_EQ(nextSharedRandom(), 1196435762u);
    EXPECT_EQ(nextSharedRandom(), 3519870697u);

    setSharedRandomSeed(12345);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) first.push_back(nextSharedRandomFloat());
    setSharedRandomSeed(12345);
    for (float expected : first) EXPECT_EQ(nextSharedRandomFloat(), expected);
}

TEST(Random, FloatsAreFractionsOfTheLowBits) {
    EXPECT_EQ(randomFloatFromBits(0), 0.0f);
    // Only the low 23 bits count, divided by 2^23. Here just the upper nine are set, giving 0,
    // while 0x00400000 is half of 2^23. The greatest fraction stays below 1.
    EXPECT_EQ(randomFloatFromBits(0xFF800000), 0.0f);
    EXPECT_EQ(randomFloatFromBits(0x00400000), 0.5f);
    EXPECT_EQ(randomFloatFromBits(0x007FFFFF), 1.0f - 1.0f / (1 << 23));
    setSharedRandomSeed(99);
    for (int i = 0; i < 1000; ++i) {
        const float f = nextSharedRandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(Random, GeneratorMatchesTheSharedOneForTheSameSeed) {
    Ref<RandomGenerator> generator = createRandomGenerator(false);
    EXPECT_EQ(generator->state(), 0u);
    generator->setSeed(77);
    setSharedRandomSeed(77);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(generator->nextUInt32(), nextSharedRandom());
    // The float draw takes the next step of the same sequence, so both sides are still in step
    // after ten integers.
    EXPECT_EQ(generator->nextFloat(), nextSharedRandomFloat());
}

TEST(Random, BoundedAndScaledValues) {
    Ref<RandomGenerator> generator = createRandomGenerator(false);
    generator->setSeed(5);
    for (int32_t n : {0, -3}) {
        EXPECT_EQ(generator->nextBelow(n), 0u);
        // A bound of zero or less returns 0 without advancing the state.
        EXPECT_EQ(generator->state(), 5u);
    }
    std::set<uint32_t> seen;
    for (int i = 0; i < 500; ++i) {
        const uint32_t v = generator->nextBelow(10);
        ASSERT_LT(v, 10u);
        seen.insert(v);
    }
    // The seed is fixed, so whether all ten values turn up does not vary between runs.
    EXPECT_EQ(seen.size(), 10u);

    struct Case {
        uint32_t seed;
        int32_t scaled;
    } cases[] = {
        {0, 56807},      // next state 0x3C6EF35F: low bits 0x6EF35F, 56806.74 of 65536
        {0xDDEC4125, 0}, // next state with low bits 64: exactly 0.5, which rounds to even 0
        {0x4E18A3A5, 2}, // low bits 192: exactly 1.5, which rounds to even 2
    };
    // Scaling a 23-bit fraction to 65536 amounts to dividing the low bits by 128, so 64 gives 0.5
    // and 192 gives 1.5.
    for (const auto& c : cases) {
        generator->setSeed(c.seed);
        EXPECT_EQ(generator->nextScaled(), c.scaled) << c.seed;
    }
}

TEST(Random, FactoryMakesRandomizedGenerators) {
    ASSERT_EQ(randomGeneratorFactory, &createRandomGenerator);
    Ref<RandomGenerator> one = randomGeneratorFactory(true);
    Ref<RandomGenerator> two = randomGeneratorFactory(true);
    EXPECT_NE(one->state(), two->state());
    EXPECT_EQ(processRandomBelow(0), 0u);
    EXPECT_EQ(processRandomBelow(1), 0u);
}

} // namespace
} // namespace zt

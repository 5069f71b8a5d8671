/*
 * Draws numbers from two kinds of source: the recurrence in advance(), run on the shared state or
 * on a generator's own, and a clock-seeded engine behind a lock. The recurrence repeats exactly
 * from a given seed; randomize() takes such a seed from the engine.
 */
#include "foundation/core/random.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

namespace zt {

RandomGeneratorFactory randomGeneratorFactory = nullptr;

namespace {

constexpr uint32_t multiplier = 1664525;
constexpr uint32_t increment = 1013904223;
constexpr uint32_t mantissaMask = 0x007FFFFF;
constexpr uint32_t exponentOfOne = 0x3F800000;

uint32_t sharedState = 0;

// Unsigned wrap-around does the reduction mod 2^32. From state 0 the first value is 1013904223.
uint32_t advance(uint32_t& state) {
    state = state * multiplier + increment;
    return state;
}

} // namespace

float randomFloatFromBits(uint32_t value) {
    // 0x00400000 becomes the bits of 1.5 and so gives 0.5; the top nine bits of value have no
    // effect.
    return std::bit_cast<float>((value & mantissaMask) | exponentOfOne) - 1.0f;
}

void setSharedRandomSeed(uint32_t seed) {
    sharedState = seed;
}

uint32_t nextSharedRandom() {
    return advance(sharedState);
}

float nextSharedRandomFloat() {
    return randomFloatFromBits(nextSharedRandom());
}

uint32_t processRandomBelow(uint32_t n) {
    static std::mutex lock;
    static std::minstd_rand source(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    if (n == 0) return 0;
    std::lock_guard<std::mutex> guard(lock);
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(source);
}

uint32_t RandomGenerator::nextUInt32() {
    return advance(state_);
}

float RandomGenerator::nextFloat() {
    return randomFloatFromBits(nextUInt32());
}

void RandomGenerator::randomize() {
    const uint32_t a = processRandomBelow(0x7FFFFFFF);
    const uint32_t b = processRandomBelow(0x7FFFFFFF);
    // Each draw has 31 bits. Shifting a lets it supply bit 31, while b alone supplies bit 0.
    setSeed((a << 1) ^ b);
}

// A fraction of 0.5 gives 32768. The largest, 1 - 2^-23, gives about 65535.99 and rounds up, so
// scaledRange itself can be returned.
int32_t RandomGenerator::nextScaled() {
    // The default rounding mode rounds ties to even.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(nextFloat()) * scaledRange));
}

uint32_t RandomGenerator::nextBelow(int32_t n) {
    if (n <= 0) return 0;
    return nextUInt32() % static_cast<uint32_t>(n);
}

Ref<RandomGenerator> createRandomGenerator(bool randomize) {
    auto generator = makeRef<RandomGenerator>();
    if (randomize) generator->randomize();
    return generator;
}

void startRandomModule() {
    randomGeneratorFactory = createRandomGenerator;
}

} // namespace zt

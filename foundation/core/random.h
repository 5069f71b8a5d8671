#pragma once
// Two linear congruential generators with one recurrence, x := x * 1664525 + 1013904223 (mod
// 2^32): the process-wide one, seeded explicitly so that a random pattern can be reproduced,
// and RandomGenerator objects made through a replaceable factory hook.
#include <cstdint>

#include "foundation/core/ref.h"

namespace zt {

void setSharedRandomSeed(uint32_t seed);
uint32_t nextSharedRandom();
// A fraction in [0, 1) from the next shared value.
float nextSharedRandomFloat();

// The fraction in [0, 1) that both generators make of a 32-bit value: its 23 low bits as the
// mantissa of a float in [1, 2), less 1.
float randomFloatFromBits(uint32_t value);

// The process's own pseudo-random source, seeded from the clock on first use: a value below n
// (0 when n is 0). Safe from any thread.
uint32_t processRandomBelow(uint32_t n);

class RandomGenerator : public RefCountedObject {
public:
    static constexpr int32_t scaledRange = 1 << 16;

    virtual uint32_t nextUInt32();
    virtual float nextFloat();
    // A state drawn from the process's pseudo-random source.
    virtual void randomize();
    virtual void setSeed(uint32_t value) { state_ = value; }

    // nextFloat times scaledRange, rounded to the nearest integer, ties to even.
    int32_t nextScaled();
    // nextUInt32 mod n; 0 without advancing when n <= 0.
    uint32_t nextBelow(int32_t n);
    uint32_t state() const { return state_; }

private:
    uint32_t state_ = 0;
};

Ref<RandomGenerator> createRandomGenerator(bool randomize);

using RandomGeneratorFactory = Ref<RandomGenerator> (*)(bool randomize);
// createRandomGenerator from the random module's start on.
extern RandomGeneratorFactory randomGeneratorFactory;

void startRandomModule();

} // namespace zt

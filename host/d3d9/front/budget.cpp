/*
 * Counts video memory for the whole process under one lock: a VideoMemory swaps its old amount for
 * a new one and gives it back when destroyed. Lowering the limit takes nothing back.
 */
#include "host/d3d9/front/budget.h"

#include <mutex>

#include "host/d3d9/d3d9.h"

namespace host::d3d9 {

namespace {

struct Budget {
    std::mutex lock;
    uint64_t limit = noVideoMemoryBudget;
    uint64_t used = 0;
};

Budget& budget() {
    static Budget b;
    return b;
}

} // namespace

bool exchangeVideoMemory(uint64_t held, uint64_t bytes) {
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    uint64_t others = b.used - held;
    // Subtracts because others + bytes could wrap. With limit 100, used 60 and held 20, others is
    // 40: 60 bytes fit, 61 do not.
    if (bytes > b.limit || others > b.limit - bytes) return false;
    b.used = others + bytes;
    return true;
}

void returnVideoMemory(uint64_t bytes) {
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    b.used -= bytes;
}

void clearVideoMemoryBudget() {
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    // The used count stays, as living objects still hold it.
    b.limit = noVideoMemoryBudget;
}

bool VideoMemory::take(uint64_t bytes) {
    if (!exchangeVideoMemory(bytes_, bytes)) return false;
    bytes_ = bytes;
    return true;
}

} // namespace host::d3d9

namespace host {

void setVideoMemoryBudget(uint64_t bytes) {
    d3d9::Budget& b = d3d9::budget();
    std::lock_guard guard(b.lock);
    b.limit = bytes;
}

uint64_t videoMemoryInUse() {
    d3d9::Budget& b = d3d9::budget();
    std::lock_guard guard(b.lock);
    return b.used;
}

} // namespace host

#include "foundation/core/block_arena.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/core/assert.h"

namespace zt {

namespace {

constexpr std::size_t headerSize = 8;
// Blocks grow from the first size to the largest, so that a small structure keeps a small block.
constexpr std::size_t firstBlockSize = 4096;
constexpr std::size_t largestBlockSize = 65536;
// While the arena uses a block its count holds this bias instead of the allocations made so far,
// so that handing one out needs no atomic operation.
constexpr int64_t arenaHold = int64_t(1) << 48;

void* heapBytes(std::size_t size) {
    void* memory = std::malloc(size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

} // namespace

struct BlockArena::Block {
    std::atomic<int64_t> live;
    std::size_t size;

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this) + sizeof(Block); }
};
BlockArena::~BlockArena() {
    leaveBlock();
}

void* BlockArena::allocate(std::size_t size) {
    static_assert(sizeof(Block) % 16 == 0, "block bytes keep the heap's alignment");
    const std::size_t need = (headerSize + size + 7) & ~std::size_t(7);
    if (need > largestBlockSize / 4) return allocateAlone(size);
    if (!block_ || used_ + need > block_->size) {
        leaveBlock();
        nextBlockSize_ = nextBlockSize_ == 0 ? firstBlockSize : std::min(nextBlockSize_ * 2, largestBlockSize);
        auto* block = static_cast<Block*>(heapBytes(sizeof(Block) + nextBlockSize_));
        new (&block->live) std::atomic<int64_t>(arenaHold);
        block->size = nextBlockSize_;
        block_ = block;
        used_ = 0;
        handedOut_ = 0;
    }
    uint8_t* header = block_->bytes() + used_;
    used_ += need;
    ++handedOut_;
    std::memcpy(header, &block_, sizeof block_);
    return header + headerSize;
}

void BlockArena::leaveBlock() {
    if (!block_) return;
    // The bias gives way to the allocations made: what is left counts the ones still live.
    const int64_t drop = arenaHold - handedOut_;
    if (block_->live.fetch_sub(drop, std::memory_order_acq_rel) == drop) std::free(block_);
    block_ = nullptr;
}

void* BlockArena::allocateAlone(std::size_t size) {
    auto* header = static_cast<uint8_t*>(heapBytes(headerSize + size));
    std::memset(header, 0, headerSize);
    return header + headerSize;
}

void* BlockArena::resizeAlone(void* memory, std::size_t size) {
    uint8_t* old = static_cast<uint8_t*>(memory) - headerSize;
    ZT_ASSERT(std::all_of(old, old + headerSize, [](uint8_t b) { return b == 0; }),
              "resizing an allocation that lives in an arena block");
    void* header = std::realloc(old, headerSize + size);
    if (!header) throw std::bad_alloc();
    return static_cast<uint8_t*>(header) + headerSize;
}

void BlockArena::release(void* memory) {
    if (!memory) return;
    uint8_t* header = static_cast<uint8_t*>(memory) - headerSize;
    Block* block;
    std::memcpy(&block, header, sizeof block);
    if (!block)
        std::free(header);
    else if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        std::free(block);
}

} // namespace zt

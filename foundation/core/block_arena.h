#pragma once
// Small allocations handed out from shared blocks, for structures built in one go (a settings
// document read from its text) whose pieces would otherwise come from the heap one by one. A
// block is freed once the arena has moved past it and the last allocation in it is released, so
// the pieces may outlive the arena and be released in any order, on any thread. Each allocation
// carries a one-word header naming its block; allocateAlone makes one on the heap with the same
// header, so that one release serves both kinds.
#include <cstddef>
#include <cstdint>

namespace zt {

class BlockArena {
public:
    BlockArena() = default;
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // size bytes, 8-byte aligned, not zeroed; a large size is made alone.
    void* allocate(std::size_t size);
    // size bytes on the heap, 8-byte aligned; raises std::bad_alloc when the heap has no room.
    static void* allocateAlone(std::size_t size);
    // An allocation made alone, moved to one of the new size with its bytes kept up to the smaller.
    static void* resizeAlone(void* memory, std::size_t size);
    // Null-safe.
    static void release(void* memory);

private:
    struct Block;
    void leaveBlock();

    Block* block_ = nullptr;
    std::size_t used_ = 0;
    // Allocations made from block_; they are added to its count when the arena leaves it.
    int64_t handedOut_ = 0;
    std::size_t nextBlockSize_ = 0;
};

} // namespace zt

/*
 * Keeps the blocks in one process-wide map from handle to memory, size and lock count, behind a
 * mutex that each Global call holds for its own duration. Fixed blocks are keyed by the address of
 * their memory, movable ones by a running number. The lock count does not hold off GlobalFree, so
 * an address from GlobalLock is good until the block is freed. The two text functions are built on
 * these calls and must not hold the mutex themselves, as it is not recursive.
 */
#include "host/kernel/global_memory.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "host/kernel/errors.h"

namespace host {

namespace {

// What one allocation may ask for: a block of more is refused like memory that is not there,
// rather than handed to an allocator that would end the process.
constexpr std::size_t maxBlockBytes = 0x7FFFFFFF;
// The largest count that fits the low byte GlobalFlags reports it in; one more would spill into
// the flag bits.
constexpr uint32_t maxLockCount = 255;
// Movable handles sit 4 past a multiple of 16, where no allocation's address can lie.
constexpr HGLOBAL firstMovableHandle = 0x10004;
// Handles run 0x10004, 0x10014, 0x10024: a step of 16 keeps the low four bits at 4.
constexpr HGLOBAL movableHandleStep = 0x10;

struct Block {
    // Null marks a discarded block.
    std::unique_ptr<uint8_t[]> memory;
    std::size_t size = 0;
    bool movable = false;
    uint32_t locks = 0;
};

struct Blocks {
    std::mutex lock;
    std::map<HGLOBAL, Block> blocks;
    HGLOBAL nextMovable = firstMovableHandle;
    int32_t failingAllocs = 0;
    int32_t failingLocks = 0;
};

Blocks& blocks() {
    static Blocks b;
    return b;
}

// Callers hold the lock.
Block* findBlock(Blocks& b, HGLOBAL handle) {
    auto it = b.blocks.find(handle);
    if (it == b.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// Uses up one planned failure; a count of zero or less means none is left.
bool takeFailure(int32_t& count) {
    if (count <= 0) return false;
    --count;
    return true;
}

} // namespace

HGLOBAL GlobalAlloc(uint32_t flags, std::size_t bytes) {
    Blocks& b = blocks();
    std::lock_guard guard(b.lock);
    Block block;
    block.movable = (flags & GMEM_MOVEABLE) != 0;
    block.size = bytes;
    if (takeFailure(b.failingAllocs) || bytes > maxBlockBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // A movable block of no bytes has no memory; a fixed one still needs an address.
    if (bytes > 0 || !block.movable) {
        // The trailing () zero-fills the bytes whatever the flags say, and nothrow turns a failed
        // allocation into null, to be reported as a last error.
        block.memory.reset(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]());
        if (!block.memory) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
    }
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(block.memory.get());
    if (block.movable) {
        handle = b.nextMovable;
        b.nextMovable += movableHandleStep;
    }
    b.blocks.emplace(handle, std::move(block));
    return handle;
}

void* GlobalLock(HGLOBAL handle) {
    Blocks& b = blocks();
    std::lock_guard guard(b.lock);
    Block* block = findBlock(b, handle);
    if (!block) return nullptr;
    if (!block->memory) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    // Tested after the handle and discard checks, so calls that fail there use up no planned
    // failure.
    if (takeFailure(b.failingLocks)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // At 255 the address is still handed out but the count stands still: after 300 locks, 255
    // unlocks bring it to 0.
    if (block->movable && block->locks < maxLockCount) ++block->locks;
    return block->memory.get();
}

int32_t GlobalUnlock(HGLOBAL handle) {
    Blocks& b = blocks();
    std::lock_guard guard(b.lock);
    Block* block = findBlock(b, handle);
    if (!block) return 0;
    if (!block->movable) {
        SetLastError(ERROR_SUCCESS);
        return 0;
    }
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return 0;
    }
    // With two locks the first unlock returns 1, the second 0 with ERROR_SUCCESS, and a third ends
    // above with ERROR_NOT_LOCKED.
    if (--block->locks > 0) return 1;
    SetLastError(ERROR_SUCCESS);
    return 0;
}

std::size_t GlobalSize(HGLOBAL handle) {
    Blocks& b = blocks();
    std::lock_guard guard(b.lock);
    Block* block = findBlock(b, handle);
    return block ? block->size : 0;
}

uint32_t GlobalFlags(HGLOBAL handle) {
    Blocks& b = blocks();
    std::lock_guard guard(b.lock);
    Block* block = findBlock(b, handle);
    if (!block) return GMEM_INVALID_HANDLE;
    return block->locks | (block->memory ? 0 : GMEM_DISCARDED);
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    Blocks& b = blocks();
    std::lock_guard guard(b.lock);
    if (b.blocks.erase(handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    return 0;
}

std::optional<std::u16string> globalBlockText(HGLOBAL block) {
    // An odd last byte is left out: 7 bytes give 3 units.
    std::size_t units = GlobalSize(block) / sizeof(char16_t);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    if (!bytes) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes + i * sizeof unit, sizeof unit);
        if (unit == 0) break;
        text.push_back(unit);
    }
    GlobalUnlock(block);
    return text;
}

HGLOBAL globalBlockFromText(const char16_t* units, std::size_t count) {
    // The extra unit is the terminator: 5 units take 12 bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, (count + 1) * sizeof(char16_t));
    if (!block) return 0;
    void* memory = GlobalLock(block);
    if (!memory) {
        // The caller gets no handle on this path, so the block would otherwise stay in the map for
        // good.
        GlobalFree(block);
        return 0;
    }
    // The block is zero-filled, so the terminator is there already.
    if (count > 0) std::memcpy(memory, units, count * sizeof(char16_t));
    GlobalUnlock(block);
    return block;
}

void failNextGlobalAllocs(int32_t count) {
    // GlobalAlloc and GlobalLock count these failures down under the same mutex.
    std::lock_guard guard(blocks().lock);
    blocks().failingAllocs = count;
}

void failNextGlobalLocks(int32_t count) {
    std::lock_guard guard(blocks().lock);
    blocks().failingLocks = count;
}

int32_t liveGlobalBlockCount() {
    std::lock_guard guard(blocks().lock);
    return static_cast<int32_t>(blocks().blocks.size());
}

} // namespace host

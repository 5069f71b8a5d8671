#pragma once
// Global memory blocks in the shape of the Win32 calls, as the clipboard passes them between
// its users: fixed blocks, whose handle is their address, and movable ones, whose handle names
// the block and whose address is handed out by GlobalLock, which counts the locks. A movable
// block of no bytes is discarded from the start and cannot be locked. Tests make allocations and
// locks fail and count the blocks still alive.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

using HGLOBAL = uintptr_t;

constexpr uint32_t GMEM_FIXED = 0x0000;
constexpr uint32_t GMEM_MOVEABLE = 0x0002;
constexpr uint32_t GMEM_ZEROINIT = 0x0040;
constexpr uint32_t GMEM_SHARE = 0x2000;
constexpr uint32_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// What GlobalFlags answers besides the lock count in the low byte.
constexpr uint32_t GMEM_LOCKCOUNT = 0x00FF;
constexpr uint32_t GMEM_DISCARDED = 0x4000;
constexpr uint32_t GMEM_INVALID_HANDLE = 0x8000;

// Blocks are zero-filled. 0 with ERROR_NOT_ENOUGH_MEMORY when the memory cannot be had.
HGLOBAL GlobalAlloc(uint32_t flags, std::size_t bytes);
// The block's address; for a movable block the lock count goes up (it stops at 255). Null with
// ERROR_INVALID_HANDLE for a handle that names no block, ERROR_DISCARDED for a discarded block.
void* GlobalLock(HGLOBAL block);
// Counts a movable block's lock down: TRUE while it stays locked; FALSE with ERROR_SUCCESS once
// it is unlocked, with ERROR_NOT_LOCKED when it was not locked. Fixed blocks keep no count.
int32_t GlobalUnlock(HGLOBAL block);
// The bytes asked for at allocation; 0 with ERROR_INVALID_HANDLE for no block.
std::size_t GlobalSize(HGLOBAL block);
// The lock count with GMEM_DISCARDED, or GMEM_INVALID_HANDLE.
uint32_t GlobalFlags(HGLOBAL block);
// Frees a block, locked or not: 0; the handle with ERROR_INVALID_HANDLE for no block.
HGLOBAL GlobalFree(HGLOBAL block);

// The text of a block of UTF-16 units up to its first zero unit, or to its end when it has none;
// none when the block cannot be locked.
std::optional<std::u16string> globalBlockText(HGLOBAL block);
// A movable, shareable block holding the units and a terminating zero; 0 when it cannot be
// allocated or locked.
HGLOBAL globalBlockFromText(const char16_t* units, std::size_t count);

// Tests: the next count allocations, or locks, fail with ERROR_NOT_ENOUGH_MEMORY.
void failNextGlobalAllocs(int32_t count);
void failNextGlobalLocks(int32_t count);
int32_t liveGlobalBlockCount();

} // namespace host

/*
 * Checks the global memory calls: lock counts, fixed and discarded blocks, invalid handles, forced
 * failures, and the helpers that turn blocks into UTF-16 text and back. Several calls return the
 * same value for success and failure, so the tests read the last error right after them. The count
 * of live blocks is compared with its value at the start of a test, which shows leaks without
 * assuming that no other block exists.
 */
#include "host/kernel/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "host/kernel/errors.h"

namespace host {
namespace {

TEST(GlobalMemory, MovableBlocksCountTheirLocks) {
    int32_t live = liveGlobalBlockCount();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, 6);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(liveGlobalBlockCount(), live + 1);
    EXPECT_EQ(GlobalSize(block), 6u);
    EXPECT_EQ(GlobalFlags(block), 0u);
    auto* first = static_cast<uint8_t*>(GlobalLock(block));
    ASSERT_NE(first, nullptr);
    // The memory starts zeroed although no zero-init flag was passed.
    EXPECT_EQ(std::memcmp(first, "\0\0\0\0\0\0", 6), 0);
    EXPECT_EQ(GlobalLock(block), first);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
    // The count goes from 2 to 1, and a nonzero result says the block is still locked.
    EXPECT_NE(GlobalUnlock(block), 0);
    // The last unlock returns 0 just as a failure does, so it must also clear the last error; a
    // stale error is planted to prove it.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // With the count already at 0 the result is 0 again, and only the last error tells this from
    // the unlock before.
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(block), 0u);
    EXPECT_EQ(liveGlobalBlockCount(), live);
}

// A fixed block needs no locking: its handle is the address itself, and locking it raises no
// count.
TEST(GlobalMemory, FixedBlocksAreTheirAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 3);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalLock(block), reinterpret_cast<void*>(block));
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), 0u);
}

// A movable block of size 0 gets a valid handle without memory behind it, so it can be freed but
// not locked.
TEST(GlobalMemory, AnEmptyMovableBlockIsDiscarded) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalFlags(block), GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
    EXPECT_EQ(GlobalFree(block), 0u);
}

TEST(GlobalMemory, HandlesOfNoBlockFail) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_EQ(GlobalFree(block), 0u);
    // A freed handle, the null handle and an arbitrary number must all be turned away alike.
    for (HGLOBAL gone : {block, HGLOBAL(0), HGLOBAL(0x12345)}) {
        EXPECT_EQ(GlobalLock(gone), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(gone), 0u);
        EXPECT_EQ(GlobalFlags(gone), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalUnlock(gone), 0);
        // A failed free gives the handle back. For handle 0 that equals the success value, so the
        // last error has to decide.
        EXPECT_EQ(GlobalFree(gone), gone);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(GlobalMemory, ALockedBlockIsFreedAllTheSame) {
    int32_t live = liveGlobalBlockCount();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), 0u);
    EXPECT_EQ(liveGlobalBlockCount(), live);
}

TEST(GlobalMemory, TestsMakeAllocationsAndLocksFail) {
    failNextGlobalAllocs(1);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, 0u);
    failNextGlobalLocks(1);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // The failed lock must not have raised the count, or the block would stay locked with nobody
    // to unlock it.
    EXPECT_EQ(GlobalFlags(block), 0u);
    EXPECT_NE(GlobalLock(block), nullptr);
    GlobalFree(block);
}

TEST(GlobalMemory, ABlockBeyondTheLimitIsRefused) {
    // 1 << 40 bytes is 1 TiB.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, std::size_t(1) << 40), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

// Returns an unlocked block that the caller frees. The lock is not checked, so a forced lock
// failure may be set up only after this call.
HGLOBAL blockOfBytes(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

TEST(GlobalMemory, TextOfABlockStopsAtItsZeroOrItsEnd) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    // The bytes are UTF-16 with the low byte first: 3B 26 is U+263B. Five bytes hold two whole
    // units, and the odd last byte is dropped. Lengths are given because the literals contain
    // zeros.
    const Case cases[] = {
        {"terminated", std::string("h\0i\0\0\0x\0", 8), u"hi"},
        {"without a terminator", std::string("h\0i\0", 4), u"hi"},
        {"an odd last byte", std::string("h\0i\0j", 5), u"hi"},
        {"non-ASCII", std::string("\xE9\0\x3B\x26\0\0", 6), u"\u00E9\u263B"},
        {"empty", std::string("\0\0", 2), u""},
    };
    for (const Case& c : cases) {
        HGLOBAL block = blockOfBytes(c.bytes);
        EXPECT_EQ(globalBlockText(block), std::optional<std::u16string>(c.text)) << c.what;
        // No flags means that reading the text has released its lock.
        EXPECT_EQ(GlobalFlags(block), 0u) << c.what;
        GlobalFree(block);
    }
    HGLOBAL block = blockOfBytes("a");
    failNextGlobalLocks(1);
    // A failed lock gives no value, which stays distinct from the empty text of the last case.
    EXPECT_EQ(globalBlockText(block), std::nullopt);
    GlobalFree(block);
}

TEST(GlobalMemory, TextBlocksAreTerminated) {
    const std::u16string text = u"caf\u00E9";
    HGLOBAL block = globalBlockFromText(text.data(), text.size());
    ASSERT_NE(block, 0u);
    // Four characters and the terminator make 5 units of 2 bytes.
    EXPECT_EQ(GlobalSize(block), 10u);
    EXPECT_EQ(GlobalFlags(block), 0u);
    EXPECT_EQ(globalBlockText(block), std::optional<std::u16string>(text));
    GlobalFree(block);

    int32_t live = liveGlobalBlockCount();
    // The lock fails after the block was allocated, so the function has to free it; the live count
    // below would show a leak.
    failNextGlobalLocks(1);
    EXPECT_EQ(globalBlockFromText(text.data(), text.size()), 0u);
    failNextGlobalAllocs(1);
    EXPECT_EQ(globalBlockFromText(text.data(), text.size()), 0u);
    EXPECT_EQ(liveGlobalBlockCount(), live);
}

} // namespace
} // namespace host

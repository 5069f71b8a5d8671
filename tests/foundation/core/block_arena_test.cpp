#include "foundation/core/block_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace zt {
namespace {

struct Piece {
    uint8_t* bytes;
    std::size_t size;
    uint8_t mark;
};

// Pieces of many sizes (some past the block limit, so made alone) that fill several blocks, each
// marked with its own pattern; the sanitizer build reports any block freed while a piece in it
// lives, or never freed.
std::vector<Piece> fill(BlockArena& arena, int count) {
    std::vector<Piece> pieces;
    for (int i = 0; i < count; ++i) {
        const std::size_t size = i % 97 == 0 ? 40000 : static_cast<std::size_t>(i % 61);
        auto* bytes = static_cast<uint8_t*>(arena.allocate(size));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 8, 0u) << i;
        const auto mark = static_cast<uint8_t>(i);
        std::memset(bytes, mark, size);
        pieces.push_back({bytes, size, mark});
    }
    return pieces;
}

bool intact(const Piece& p) {
    return std::all_of(p.bytes, p.bytes + p.size, [&](uint8_t b) { return b == p.mark; });
}

TEST(BlockArena, PiecesOutliveTheArenaAndGoInAnyOrder) {
    std::vector<Piece> pieces;
    {
        BlockArena arena;
        pieces = fill(arena, 3000);
        // Some go while the arena still hands out pieces from their blocks.
        for (std::size_t k = 0; k < pieces.size(); k += 3) {
            ASSERT_TRUE(intact(pieces[k])) << k;
            BlockArena::release(std::exchange(pieces[k].bytes, nullptr));
        }
        for (const Piece& p : fill(arena, 10)) BlockArena::release(p.bytes);
        const std::vector<Piece> more = fill(arena, 3000);
        pieces.insert(pieces.end(), more.begin(), more.end());
    }
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        if (pieces[k].bytes) order.push_back(k);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (std::size_t k : order) {
        ASSERT_TRUE(intact(pieces[k])) << k;
        BlockArena::release(pieces[k].bytes);
    }
}

TEST(BlockArena, PiecesMadeAloneResizeKeepingTheirBytes) {
    auto* bytes = static_cast<uint8_t*>(BlockArena::allocateAlone(5));
    std::memcpy(bytes, "abcde", 5);
    bytes = static_cast<uint8_t*>(BlockArena::resizeAlone(bytes, 100000));
    EXPECT_EQ(std::memcmp(bytes, "abcde", 5), 0);
    bytes = static_cast<uint8_t*>(BlockArena::resizeAlone(bytes, 3));
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
    BlockArena::release(bytes);
    BlockArena::release(nullptr);
}

} // namespace
} // namespace zt

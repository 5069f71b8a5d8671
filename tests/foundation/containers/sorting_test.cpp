/*
 * Runs the sorting routines over generated key lists and holds the results against
 * std::stable_sort. Each key travels in an Entry with its starting index, so a test can compare
 * keys alone or the exact order. Two adapters feed the same entries to the two interfaces:
 * Sequence overrides the virtual calls of SortableSequence, while Indexed hands out callbacks
 * bound to its own methods. Both note the stack address at index compares, and Indexed also keeps
 * its first compared pairs, from which a test can tell which algorithm ran.
 */
#include "foundation/containers/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/core/ref.h"

namespace zt {
namespace {

// Items carry a key to sort by and their original position, so stability is visible.
struct Entry {
    int32_t key;
    int32_t origin;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entriesOf(const std::vector<int32_t>& keys) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], static_cast<int32_t>(i)});
    return entries;
}

std::vector<Entry> stableSorted(std::vector<Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return entries;
}

std::vector<int32_t> keysOf(const std::vector<Entry>& entries) {
    std::vector<int32_t> keys;
    for (const auto& e : entries) keys.push_back(e.key);
    return keys;
}

// The deepest stack seen by a compare call, measured from the first one.
struct StackProbe {
    // Zero stands for "no compare yet"; the first touch sets both fields, so the span starts at 0.
    uintptr_t top = 0;
    uintptr_t deepest = 0;
    void touch() {
        auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (!top) top = deepest = here;
        // Stacks grow towards lower addresses on the usual platforms, so the smallest frame
        // address belongs to the deepest call.
        deepest = std::min(deepest, here);
    }
    uintptr_t span() const { return top - deepest; }
};

class Sequence : public SortableSequence {
public:
    explicit Sequence(std::vector<Entry> initial)
        : entries(std::move(initial)) {}
    int32_t count() const override { return static_cast<int32_t>(entries.size()); }
    int32_t compare(int32_t i, int32_t j) const override {
        probe.touch();
        // Only the sign matters to the order. The difference must fit an int32_t, which the small,
        // non-negative keys used here guarantee.
        return entries[i].key - entries[j].key;
    }
    // The value comes first in the difference, so a positive result means it belongs after item i.
    // The pointer must name an int32_t.
    int32_t compareWithValue(const void* value, int32_t i) const override {
        return *static_cast<const int32_t*>(value) - entries[i].key;
    }
    void swap(int32_t i, int32_t j) override { std::swap(entries[i], entries[j]); }
    std::vector<Entry> entries;
    // Mutable because compare is const yet has to record its frame.
    mutable StackProbe probe;
};

struct Indexed {
    explicit Indexed(std::vector<Entry> initial)
        : entries(std::move(initial)) {}
    std::vector<Entry> entries;
    std::vector<std::pair<int32_t, int32_t>> compares;
    StackProbe probe;
    int32_t compare(int32_t i, int32_t j) {
        probe.touch();
        // Four pairs are plenty, since the tests look only at the first one; the cap keeps long
        // sorts from growing the list.
        if (compares.size() < 4) compares.emplace_back(i, j);
        return entries[i].key - entries[j].key;
    }
    void swap(int32_t i, int32_t j) { std::swap(entries[i], entries[j]); }
    // The callbacks act on this very object, so it has to outlive them, and the sorted result is
    // read from its entries.
    IndexSortCallbacks callbacks() { return makeIndexSortCallbacks<&Indexed::compare, &Indexed::swap>(*this); }
};

// An order that makes the middle item the greatest of every range the partition leaves, so
// that each round splits off a single item.
std::vector<int32_t> middlePivotKiller(int32_t n) {
    // position[s] is the original index of the item that would stand in slot s after the swaps
    // made so far.
    std::vector<int32_t> position(n), keys(n);
    for (int32_t i = 0; i < n; ++i) position[i] = i;
    // Each round gives the middle item of 0..hi the greatest key left, then moves it to the end as
    // a partition would. For n = 4 the keys become {1, 3, 0, 2}: 3 is in the middle first, and
    // once it is swapped to the end, 2 is in the middle of the rest.
    for (int32_t hi = n - 1; hi >= 1; --hi) {
        int32_t middle = hi / 2;
        keys[position[middle]] = hi;
        std::swap(position[middle], position[hi]);
    }
    // The loop never assigns the last remaining item, so it gets key 0 here; with n = 0 there is
    // no slot to read.
    if (n > 0) keys[position[0]] = 0;
    return keys;
}

std::vector<std::vector<int32_t>> inputs() {
    // The fixed seed gives the same keys in every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::vector<std::vector<int32_t>> all;
    // 16 and 17 lie on both sides of the size at which sortIndexed changes its algorithm.
    for (int32_t n : {0, 1, 2, 3, 15, 16, 17, 100, 1000}) {
        std::vector<int32_t> keys(n);
        for (auto& k : keys) k = static_cast<int32_t>(random() % 50);
        all.push_back(keys);
        std::vector<int32_t> ascending(n), descending(n), equal(n, 7), organ(n);
        for (int32_t i = 0; i < n; ++i) {
            ascending[i] = i;
            descending[i] = n - i;
            // Rises to the middle and falls again: n = 5 gives 0, 1, 2, 2, 1.
            organ[i] = std::min(i, n - i);
        }
        for (const auto& shaped : {ascending, descending, equal, organ, middlePivotKiller(n)}) all.push_back(shaped);
    }
    return all;
}

// Unstable sorts must give the stable sort's keys; the shaker sort its exact order.
TEST(Sorting, EverySortAgreesWithStableSort) {
    for (const auto& keys : inputs()) {
        auto expected = stableSorted(entriesOf(keys));
        // Bounds are inclusive, so an empty list passes 0..-1 and every routine must accept that
        // as nothing to do.
        int32_t hi = static_cast<int32_t>(keys.size()) - 1;
        auto sequence = makeRef<Sequence>(entriesOf(keys));
        sequence->sort();
        EXPECT_EQ(keysOf(sequence->entries), keysOf(expected)) << "quick sort of " << keys.size();
        using Sort = void (*)(const IndexSortCallbacks&, int32_t, int32_t);
        // Each sort gets a fresh unsorted copy. The casts give the braced list a single element
        // type.
        for (Sort sort : {Sort(sortIndexed), Sort(selectionSortIndexed), Sort(heapSortIndexed)}) {
            Indexed indexed{entriesOf(keys)};
            sort(indexed.callbacks(), 0, hi);
            EXPECT_EQ(keysOf(indexed.entries), keysOf(expected)) << keys.size();
        }
        // The depth argument may change the route taken but not the resulting keys.
        for (int32_t depth : {0, 1, 32}) {
            Indexed indexed{entriesOf(keys)};
            introSortIndexed(indexed.callbacks(), 0, hi, depth);
            EXPECT_EQ(keysOf(indexed.entries), keysOf(expected)) << keys.size() << " at depth " << depth;
        }
        Indexed shaker{entriesOf(keys)};
        shakerSortIndexed(shaker.callbacks(), 0, hi);
        // Compares origins as well as keys, so items with equal keys must keep their starting
        // order.
        EXPECT_EQ(shaker.entries, expected) << keys.size();
    }
}

TEST(Sorting, RangesLeaveTheRestAlone) {
    std::vector<int32_t> keys{9, 5, 4, 3, 0};
    auto sequence = makeRef<Sequence>(entriesOf(keys));
    // Both ends belong to the range: positions 1 to 3 turn from 5, 4, 3 into 3, 4, 5. The 9 in
    // front and the 0 behind would move if a bound slipped by one.
    sequence->sortRange(1, 3);
    EXPECT_EQ(keysOf(sequence->entries), (std::vector<int32_t>{9, 3, 4, 5, 0}));
    Indexed indexed{entriesOf(keys)};
    sortIndexed(indexed.callbacks(), 1, 3);
    EXPECT_EQ(keysOf(indexed.entries), (std::vector<int32_t>{9, 3, 4, 5, 0}));
}

// A hostile order costs the quick sort time, but its recursion stays shallow.
TEST(Sorting, HostileOrderDoesNotRecurseDeeply) {
    auto keys = middlePivotKiller(4000);
    auto sequence = makeRef<Sequence>(entriesOf(keys));
    sequence->sort();
    EXPECT_TRUE(std::is_sorted(sequence->entries.begin(), sequence->entries.end(),
                               [](const Entry& a, const Entry& b) { return a.key < b.key; }));
    // Spread over 4000 items this leaves about four bytes each, so recursion with one frame per
    // item cannot stay below it.
    EXPECT_LT(sequence->probe.span(), 16384u);
    Indexed indexed{entriesOf(keys)};
    sortIndexed(indexed.callbacks(), 0, 3999);
    EXPECT_EQ(keysOf(indexed.entries), keysOf(stableSorted(entriesOf(keys))));
    EXPECT_LT(indexed.probe.span(), 65536u);
}

TEST(Sorting, SortIndexedPartitionsFromSeventeenItems) {
    std::vector<int32_t> keys(17);
    for (int32_t i = 0; i < 17; ++i) keys[i] = 17 - i;
    Indexed sixteen{entriesOf(keys)};
    // Bounds 0..15 take in sixteen of the seventeen items, the largest range still left to
    // selection sort.
    sortIndexed(sixteen.callbacks(), 0, 15);
    // Selection sort first compares the last item with the first.
    EXPECT_EQ(sixteen.compares.front(), std::make_pair(15, 0));
    Indexed seventeen{entriesOf(keys)};
    sortIndexed(seventeen.callbacks(), 0, 16);
    // Partitioning first compares the first item with the middle one.
    EXPECT_EQ(seventeen.compares.front(), std::make_pair(0, 8));
}

TEST(Sorting, SelectionSortMovesTheFirstOfEqualGreatestItems) {
    Indexed indexed{entriesOf({5, 1, 5, 2})};
    selectionSortIndexed(indexed.callbacks(), 0, 3);
    // Both 5s are greater than the 2 in last place; the one from index 0 is found first and an
    // equal one does not replace it.
    EXPECT_EQ(indexed.entries.back(), (Entry{5, 0}));
    Indexed keepsLast{entriesOf({5, 1, 5})};
    selectionSortIndexed(keepsLast.callbacks(), 0, 2);
    // Here the last item is itself a 5, and the equal one at index 0 does not displace it.
    EXPECT_EQ(keepsLast.entries.back(), (Entry{5, 2}));
}

TEST(Sorting, ShakerSortCountsItsSwaps) {
    Indexed sorted{entriesOf({1, 2, 3, 4})};
    EXPECT_EQ(shakerSortIndexed(sorted.callbacks(), 0, 3), 0);
    Indexed neighbours{entriesOf({1, 3, 2, 4})};
    EXPECT_EQ(shakerSortIndexed(neighbours.callbacks(), 0, 3), 1);
    Indexed reversed{entriesOf({4, 3, 2, 1})};
    // Swapping neighbours removes one inversion at a time, and four reversed items have 4 * 3 / 2
    // = 6 of them.
    EXPECT_EQ(shakerSortIndexed(reversed.callbacks(), 0, 3), 6);
}

TEST(Sorting, BinarySearchGivesTheInsertionPositionOnAMiss) {
    auto sequence = makeRef<Sequence>(entriesOf({10, 20, 20, 30, 40, 50, 60}));
    // lo and hi are inclusive. On a miss, index is where the value would be inserted: 15 falls
    // between 10 and 20 and gives 1, 70 gives 7, one past the end, and the empty range 2..1 gives
    // its lo.
    struct Case {
        int32_t value, lo, hi;
        bool found;
        int32_t index;
    } cases[] = {
        {5, 0, 6, false, 0},  {10, 0, 6, true, 0},  {15, 0, 6, false, 1}, {30, 0, 6, true, 3},  {60, 0, 6, true, 6},
        {70, 0, 6, false, 7}, {45, 0, 6, false, 5}, {99, 2, 1, false, 2}, {35, 3, 3, false, 4}, {25, 3, 3, false, 3},
        {45, 3, 4, false, 5}, {35, 3, 4, false, 4}, {25, 3, 4, false, 3}, {40, 3, 4, true, 4},
    };
    for (const auto& c : cases) {
        // Starts at a value no search returns, so a miss that leaves the index unwritten is
        // noticed.
        int32_t index = -1;
        EXPECT_EQ(sequence->binarySearchRange(&c.value, c.lo, c.hi, index), c.found) << c.value;
        EXPECT_EQ(index, c.index) << c.value << " in " << c.lo << ".." << c.hi;
    }
    int32_t index = -1, twenty = 20;
    EXPECT_TRUE(sequence->binarySearch(&twenty, index));
    // 20 occurs twice and either position is a valid hit, so only the key is checked.
    EXPECT_EQ(sequence->entries[index].key, 20);
    auto empty = makeRef<Sequence>(std::vector<Entry>{});
    EXPECT_FALSE(empty->binarySearch(&twenty, index));
    EXPECT_EQ(index, 0);
}

} // namespace
} // namespace zt

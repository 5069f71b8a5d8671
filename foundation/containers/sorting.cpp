/*
 * Sorts and searches by index alone: items are touched only through compare and swap, so no item
 * is ever copied out. Both quickSort and introSortIndexed split a range with partition, then treat
 * one part by a nested call and loop on the other. introSortIndexed hands short parts to selection
 * sort and falls back to heap sort once its depth is used up. The binary search expects a range
 * already sorted in the order that compareWithValue uses.
 */
#include "foundation/containers/sorting.h"

namespace zt {

namespace {

constexpr int32_t selectionSortBelow = 16;
constexpr int32_t introSortDepth = 32;

// One partition round around the middle item of [lo, hi]; the pivot position follows the
// pivot when it is swapped. Leaves [lo, j] and [i, hi] to be sorted.
template <typename Compare, typename Swap>
void partition(const Compare& compare, const Swap& swap, int32_t lo, int32_t hi, int32_t& i, int32_t& j) {
    i = lo;
    j = hi;
    // The pivot is known by position, not by value, so p must follow it through the swaps below or
    // later comparisons would use another item.
    int32_t p = lo + (hi - lo) / 2;
    do {
        while (compare(i, p) < 0) ++i;
        while (compare(j, p) > 0) --j;
        // Equality counts too, so swap can be called with i == j and must leave the item in place;
        // the step after it makes the indexes cross and ends the loop.
        if (j >= i) {
            swap(i, j);
            if (p == i)
                p = j;
            else if (p == j)
                p = i;
            ++i;
            --j;
        }
    } while (j >= i);
}

void siftDown(const IndexSortCallbacks& c, int32_t lo, int32_t i, int32_t hi) {
    while (true) {
        // The heap's root is at lo, not 0. With lo = 10, item 12 has offset 2, so its first child
        // has offset 5 and is item 15.
        int32_t child = 2 * i - lo + 1;
        if (child > hi) return;
        if (child < hi && c.compare(c.context, child, child + 1) < 0) ++child;
        if (c.compare(c.context, i, child) >= 0) return;
        c.swap(c.context, i, child);
        i = child;
    }
}

} // namespace

void SortableSequence::sort() {
    if (count() >= 2) quickSort(0, count() - 1);
}

void SortableSequence::sortRange(int32_t lo, int32_t hi) {
    if (lo < hi) quickSort(lo, hi);
}

bool SortableSequence::binarySearch(const void* value, int32_t& index) const {
    return binarySearchRange(value, 0, count() - 1, index);
}

bool SortableSequence::binarySearchRange(const void* value, int32_t lo, int32_t hi, int32_t& index) const {
    while (true) {
        // Only a range empty on entry gets here, since ranges of one and two items return below.
        // An empty sequence gives index 0.
        if (hi < lo) {
            index = lo;
            return false;
        }
        if (hi == lo) {
            int32_t r = compareWithValue(value, lo);
            index = r > 0 ? lo + 1 : lo;
            return r == 0;
        }
        if (hi == lo + 1) {
            int32_t r = compareWithValue(value, lo);
            if (r > 0) {
                int32_t r2 = compareWithValue(value, hi);
                index = r2 > 0 ? hi + 1 : hi;
                return r2 == 0;
            }
            index = lo;
            return r == 0;
        }
        // Searching 25 in 10, 20, 30 tests 20 first, moves lo to 2, then finds 25 below 30 and
        // misses with index 2. Among equal items the one met first is returned, not necessarily
        // the leftmost.
        int32_t mid = lo + (hi - lo) / 2;
        index = mid;
        int32_t r = compareWithValue(value, mid);
        if (r == 0) return true;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
}

void SortableSequence::quickSort(int32_t lo, int32_t hi) {
    auto compare = [this](int32_t a, int32_t b) { return this->compare(a, b); };
    auto swap = [this](int32_t a, int32_t b) { this->swap(a, b); };
    while (lo < hi) {
        int32_t i = 0, j = 0;
        partition(compare, swap, lo, hi, i, j);
        // The nested call gets less than half of the range, which keeps the depth logarithmic.
        if (j - lo < hi - i) {
            if (lo < j) quickSort(lo, j);
            lo = i;
        } else {
            if (i < hi) quickSort(i, hi);
            hi = j;
        }
    }
}

void sortIndexed(const IndexSortCallbacks& callbacks, int32_t lo, int32_t hi) {
    // The test is on hi - lo, so 0 to 15, which is 16 items, still goes to selection sort.
    if (hi - lo < selectionSortBelow)
        selectionSortIndexed(callbacks, lo, hi);
    else
        introSortIndexed(callbacks, lo, hi, introSortDepth);
}

void selectionSortIndexed(const IndexSortCallbacks& c, int32_t lo, int32_t hi) {
    while (hi > lo) {
        int32_t best = hi;
        for (int32_t i = lo; i < hi; ++i)
            if (c.compare(c.context, best, i) < 0) best = i;
        // An equal item does not displace best, so a greatest item already at hi stays without a
        // swap.
        if (best != hi) c.swap(c.context, best, hi);
        --hi;
    }
}

void heapSortIndexed(const IndexSortCallbacks& c, int32_t lo, int32_t hi) {
    // Starts at the last item that has a child: for 0 to 4 that is 1, whose children are 3 and 4.
    for (int32_t i = lo + (hi - lo - 1) / 2; i >= lo; --i) siftDown(c, lo, i, hi);
    while (hi > lo) {
        c.swap(c.context, lo, hi);
        --hi;
        siftDown(c, lo, lo, hi);
    }
}

void introSortIndexed(const IndexSortCallbacks& c, int32_t lo, int32_t hi, int32_t depth) {
    auto compare = [&c](int32_t a, int32_t b) { return c.compare(c.context, a, b); };
    auto swap = [&c](int32_t a, int32_t b) { c.swap(c.context, a, b); };
    while (lo < hi) {
        int32_t i = 0, j = 0;
        partition(compare, swap, lo, hi, i, j);
        // Just the left part uses up depth; the loop goes on with the right part at the same
        // depth.
        if (j - lo < selectionSortBelow)
            selectionSortIndexed(c, lo, j);
        else if (depth > 0)
            introSortIndexed(c, lo, j, depth - 1);
        else
            heapSortIndexed(c, lo, j);
        lo = i;
    }
}

int32_t shakerSortIndexed(const IndexSortCallbacks& c, int32_t lo, int32_t hi) {
    return shakerSort(
        lo, hi, [&c](int32_t i, int32_t j) { return c.compare(c.context, i, j); },
        [&c](int32_t i, int32_t j) { c.swap(c.context, i, j); });
}

} // namespace zt

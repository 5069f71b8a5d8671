#pragma once
// Sorting and binary search over anything indexable: SortableSequence for sequences that
// compare and swap their own items (object lists, keyed lists), and index-range sorts that
// call back through IndexSortCallbacks without allocating. All ranges are inclusive.
#include <cstdint>

#include "foundation/core/ref_counted_object.h"

namespace zt {

class SortableSequence : public RefCountedObject {
public:
    virtual int32_t count() const = 0;
    // Negative, 0 or positive as the item at i sorts before, with or after the item at j.
    virtual int32_t compare(int32_t i, int32_t j) const = 0;
    // The same for an outside value (of the kind the subclass documents) against the item at i.
    virtual int32_t compareWithValue(const void* value, int32_t i) const = 0;
    virtual void swap(int32_t i, int32_t j) = 0;

    virtual void sort();
    virtual void sortRange(int32_t lo, int32_t hi);
    // On a miss index is the position where value would keep the order.
    virtual bool binarySearch(const void* value, int32_t& index) const;
    virtual bool binarySearchRange(const void* value, int32_t lo, int32_t hi, int32_t& index) const;

protected:
    // Not stable. The pivot is the middle item; the smaller side recurses and the larger one
    // loops, so a hostile order costs time but never deep recursion.
    void quickSort(int32_t lo, int32_t hi);
};

struct IndexSortCallbacks {
    void* context = nullptr;
    int32_t (*compare)(void* context, int32_t i, int32_t j) = nullptr;
    void (*swap)(void* context, int32_t i, int32_t j) = nullptr;
};

// Callbacks onto two methods of an object: makeIndexSortCallbacks<&T::compare, &T::swap>(object).
template <auto Compare, auto Swap, typename T> IndexSortCallbacks makeIndexSortCallbacks(T& object) {
    IndexSortCallbacks callbacks;
    callbacks.context = &object;
    callbacks.compare = [](void* context, int32_t i, int32_t j) -> int32_t {
        return (static_cast<T*>(context)->*Compare)(i, j);
    };
    callbacks.swap = [](void* context, int32_t i, int32_t j) { (static_cast<T*>(context)->*Swap)(i, j); };
    return callbacks;
}

// Selection sort below 16 items, else an introsort with a depth budget of 32.
void sortIndexed(const IndexSortCallbacks& callbacks, int32_t lo, int32_t hi);
// Moves the greatest remaining item to the end each round.
void selectionSortIndexed(const IndexSortCallbacks& callbacks, int32_t lo, int32_t hi);
void heapSortIndexed(const IndexSortCallbacks& callbacks, int32_t lo, int32_t hi);
void introSortIndexed(const IndexSortCallbacks& callbacks, int32_t lo, int32_t hi, int32_t depth);
// Stable: swaps only adjacent items strictly out of order. Returns the number of swaps.
int32_t shakerSortIndexed(const IndexSortCallbacks& callbacks, int32_t lo, int32_t hi);

// The same over any compare(i, j) and swap(i, j), for loops hot enough to want them inlined.
template <typename Compare, typename Swap> int32_t shakerSort(int32_t lo, int32_t hi, Compare compare, Swap swap) {
    int32_t swaps = 0;
    int32_t last = hi;
    int32_t a = lo + 1;
    while (hi >= a) {
        for (int32_t k = hi; k >= a; --k)
            if (compare(k - 1, k) > 0) {
                swap(k - 1, k);
                ++swaps;
                last = k;
            }
        a = last + 1;
        for (int32_t k = last; k <= hi - 1; ++k)
            if (compare(k, k + 1) > 0) {
                swap(k, k + 1);
                ++swaps;
                last = k + 1;
            }
        hi = last - 1;
    }
    return swaps;
}

} // namespace zt

#pragma once
// NameIndex: the small hash index by name of the toolkit's style cache. One array holds a header
// (entry 0), the items (entries 1..count) and the chain heads: the slot value of entry k + 1 is
// the first item of chain k. Names hash ignoring case, so either kind of lookup walks one chain.
#include <cstdint>
#include <vector>

#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/text/utf8_text.h"

namespace zt {

class NameIndex {
public:
    struct Entry {
        Utf8Text name;
        RefCountedObject* object = nullptr;
        // The next item of the same chain, 0 at its end.
        int32_t next = 0;
        // The header's item count; in entries 1..chains the first item of chain entry - 1.
        int32_t slotValue = 0;
    };

    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex() { clear(); }

    // Releases every item's object and empties the array.
    void clear();
    // A new item at the head of its chain; the index takes over the caller's reference to
    // object. Returns the item's entry index.
    int32_t add(const Utf8Text& name, RefCountedObject* object);
    // The object of the newest item named name, or null.
    RefCountedObject* find(const String& name, bool ignoreCase) const;

    int32_t count() const { return entries_.empty() ? 0 : entries_[0].slotValue; }
    // 0 while empty, then 33, 65, 129, ...
    int32_t length() const { return static_cast<int32_t>(entries_.size()); }
    const Entry& entry(int32_t index) const { return entries_[static_cast<size_t>(index)]; }

private:
    // Links item j at the head of its chain in entries of length L (chains: hash AND (L - 2)).
    static void link(std::vector<Entry>& entries, int32_t j);

    std::vector<Entry> entries_;
};

} // namespace zt

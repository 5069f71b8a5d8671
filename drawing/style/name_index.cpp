/*
 * Keeps named, reference-counted objects in one growing array that serves as item store and hash
 * table at once. Adding puts an item in the next free entry and pushes it onto the chain its hash
 * picks; a lookup walks that chain from the head, so the newest of equal names is met first. The
 * count in entry 0 bounds the items, and clearing relies on it to release their objects.
 */
#include "drawing/style/name_index.h"

#include <limits>
#include <new>

#include "foundation/text/text_hash.h"

namespace zt {

namespace {

constexpr int32_t firstNameIndexLength = 33;

// The length is a power of two plus one, so length - 2 is a mask of ones: at length 33 a hash of
// 40 gives 40 & 31 = 8 and lands on entry 9. The + 1 keeps chain heads off the header.
int32_t chainEntry(uint32_t hash, size_t length) {
    return static_cast<int32_t>(hash & static_cast<uint32_t>(length - 2)) + 1;
}

} // namespace

void NameIndex::clear() {
    // Taken out first: an object's teardown may reach back into the index.
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    const int32_t itemCount = entries.empty() ? 0 : entries[0].slotValue;
    for (int32_t j = 1; j <= itemCount; ++j) RefCountedObject::free(entries[static_cast<size_t>(j)].object);
}

void NameIndex::link(std::vector<Entry>& entries, int32_t j) {
    Entry& item = entries[static_cast<size_t>(j)];
    Entry& head = entries[static_cast<size_t>(chainEntry(item.name.hashIgnoringCase(), entries.size()))];
    item.next = head.slotValue;
    head.slotValue = j;
}

int32_t NameIndex::add(const Utf8Text& name, RefCountedObject* object) {
    if (entries_.empty()) entries_.resize(firstNameIndexLength);
    int32_t itemCount = entries_[0].slotValue;
    const int32_t length = static_cast<int32_t>(entries_.size());
    if (itemCount >= length - 1) {
        // Tested before 2 * length - 1 is formed, so that the product stays within int32_t.
        if (length > std::numeric_limits<int32_t>::max() / 2) throw std::bad_alloc();
        std::vector<Entry> grown(static_cast<size_t>(2 * length - 1));
        grown[0].slotValue = itemCount;
        for (int32_t j = 1; j <= itemCount; ++j) {
            grown[static_cast<size_t>(j)].name = entries_[static_cast<size_t>(j)].name;
            grown[static_cast<size_t>(j)].object = entries_[static_cast<size_t>(j)].object;
        }
        // The old links cannot be copied, because the wider mask splits chains: hashes 0 and 32
        // share entry 1 at length 33 but part into entries 1 and 33 at length 65. Linking in
        // ascending order keeps newer items ahead of older ones.
        for (int32_t j = 1; j <= itemCount; ++j) link(grown, j);
        entries_ = std::move(grown);
    }
    itemCount = ++entries_[0].slotValue;
    Entry& item = entries_[static_cast<size_t>(itemCount)];
    item.name = name;
    item.object = object;
    link(entries_, itemCount);
    return itemCount;
}

RefCountedObject* NameIndex::find(const String& name, bool ignoreCase) const {
    if (entries_.empty()) return nullptr;
    // Has to agree with the hash that link takes from the stored name, or the walk starts on the
    // wrong chain.
    const uint32_t hash = hashStringIgnoreCase(name, 1, static_cast<int32_t>(name.size()));
    int32_t j = entries_[static_cast<size_t>(chainEntry(hash, entries_.size()))].slotValue;
    while (j > 0) {
        const Utf8Text& itemName = entries_[static_cast<size_t>(j)].name;
        if ((ignoreCase ? itemName.compareWithStringIgnoringCase(name) : itemName.compareWithString(name)) == 0) break;
        j = entries_[static_cast<size_t>(j)].next;
    }
    return j > 0 ? entries_[static_cast<size_t>(j)].object : nullptr;
}

} // namespace zt

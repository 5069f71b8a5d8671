/*
 * Implements an indexed list of key and value entries, optionally kept sorted, and exposes it as a
 * list of strings through a function table. Slots may be empty; itemAt creates the entry on first
 * access, while comparisons and searches read slots without filling them. When sorting is on,
 * lookup is a binary search, so methods that change keys or comparison rules end in sortIfSorted.
 * The low-level insertEntry and appendEntry do not sort and leave that to their callers.
 */
#include "foundation/containers/keyed_list.h"

#include <algorithm>

#include "foundation/core/assert.h"
#include "foundation/text/utf16.h"

namespace zt {

namespace {

KeyedList& listOf(StringListInterface* self) {
    return *self->owner;
}

// The entries are positional and must follow the field order of Table. Reference counting is
// passed on to the list, so holding the interface holds the list.
const StringListInterface::Table stringListTable{
    [](StringListInterface* self, const Guid& iid, void** out) { return listOf(self).queryInterface(iid, out); },
    [](StringListInterface* self) { return static_cast<uint32_t>(listOf(self).addRef()); },
    [](StringListInterface* self) { return static_cast<uint32_t>(listOf(self).release()); },
    [](StringListInterface* self) { return listOf(self).count(); },
    [](StringListInterface* self, int32_t count) { listOf(self).setCount(count); },
    [](StringListInterface* self) { listOf(self).clear(); },
    [](StringListInterface* self, const String& key) { return listOf(self).addKey(key); },
    [](StringListInterface* self, int32_t index, const String& key) { return listOf(self).insertAt(index, key); },
    [](StringListInterface* self, const String& key) { return listOf(self).indexOfKey(key); },
    [](StringListInterface* self, int32_t i, int32_t j) { listOf(self).exchange(i, j); },
    [](StringListInterface* self, int32_t index) { return listOf(self).keyAt(index); },
    [](StringListInterface* self, int32_t index, const String& key) { listOf(self).setKeyAt(index, key); },
};

} // namespace

void KeyedItem::assign(const KeyedItem& other) {
    setKey(other.key());
    setValue(other.value());
}

KeyedList::KeyedList()
    : items_(new ObjectList)
    , stringList_{&stringListTable, this} {}

// The entries go first, while items_ still exists, and the base class last.
void KeyedList::teardown() {
    clear();
    items_->free();
    items_ = nullptr;
    SortableSequence::teardown();
}

int32_t KeyedList::compare(int32_t i, int32_t j) const {
    if (i == j) return 0;
    KeyedItem* a = slot(i);
    KeyedItem* b = slot(j);
    // Empty slots sort before every entry.
    if (a && b) return compareKeys(a->key(), b->key());
    if (!a && !b) return 0;
    return a ? 1 : -1;
}

// The key points to a String, and the sign is that of key against slot. An empty key matches an
// empty slot and precedes an entry; other keys follow empty slots, in line with compare.
int32_t KeyedList::compareWithValue(const void* key, int32_t i) const {
    const String& k = *static_cast<const String*>(key);
    KeyedItem* item = slot(i);
    if (k.empty()) return item ? -1 : 0;
    if (!item) return 1;
    return compareKeys(k, item->key());
}

// Bounds are clipped to the valid indexes; on an empty list hi becomes -1, which leaves an empty
// range.
void KeyedList::sortRange(int32_t lo, int32_t hi) {
    SortableSequence::sortRange(std::max(lo, 0), std::min(hi, count() - 1));
}

bool KeyedList::binarySearchRange(const void* key, int32_t lo, int32_t hi, int32_t& index) const {
    return SortableSequence::binarySearchRange(key, std::max(lo, 0), std::min(hi, count() - 1), index);
}

KeyedItem* KeyedList::newItem(int32_t) {
    return new KeyedItem;
}

bool KeyedList::keysEqual(const String& a, const String& b) const {
    return ignoreCase_ ? compareText(a, b, true) == 0 : a == b;
}

int32_t KeyedList::compareKeys(const String& a, const String& b) const {
    if (ignoreCase_) return compareText(a, b, true);
    int32_t r = compareText(a, b, false);
    // Reduces the result to its sign, so 32 becomes 1 and -7 becomes -1.
    return (r > 0) - (r < 0);
}

// Shrinks from the end and ignores negative counts.
void KeyedList::setCount(int32_t n) {
    if (n < 0) return;
    for (int32_t i = count() - 1; i >= n; --i) {
        RefCountedObject* entry = items_->get(i);
        // The slot is emptied before the entry is freed, so the list never holds a pointer to a
        // freed entry.
        items_->set(i, nullptr);
        RefCountedObject::free(entry);
    }
    items_->setCount(n);
}

// Returns null only outside the list. An empty slot gets a new entry, so even reading through
// keyAt or valueAt can add one.
KeyedItem* KeyedList::itemAt(int32_t i) {
    if (i < 0 || i >= count()) return nullptr;
    KeyedItem* item = slot(i);
    if (!item) {
        item = newItem(i);
        items_->set(i, item);
    }
    return item;
}

String KeyedList::keyAt(int32_t i) {
    KeyedItem* item = itemAt(i);
    return item ? item->key() : String();
}

RefCountedObject* KeyedList::valueAt(int32_t i) {
    KeyedItem* item = itemAt(i);
    return item ? item->value() : nullptr;
}

// In a sorted list the entry may move, so the index may name another entry afterwards.
void KeyedList::setKeyAt(int32_t i, const String& key) {
    ZT_ASSERT(i >= 0 && i < count(), "keyed list index " + std::to_string(i) + " out of range");
    itemAt(i)->setKey(key);
    sortIfSorted();
}

void KeyedList::clear() {
    items_->clear();
}

void KeyedList::clearReleasingValues(bool release) {
    if (release) {
        for (int32_t i = 0; i < count(); ++i) {
            KeyedItem* item = slot(i);
            if (!item) continue;
            RefCountedObject* value = item->value();
            // The value is detached before its release, so the entry does not refer to an object
            // that may be gone when clear runs.
            item->setValue(nullptr);
            if (value) value->release();
        }
    }
    clear();
}

void KeyedList::assign(KeyedList& other) {
    // Equal counts guarantee that itemAt finds an entry on both sides below. Existing entries are
    // reused, and empty slots of the other list are filled by the reading.
    setCount(other.count());
    // Keys are written directly on the entries, because setKeyAt would sort after each one and
    // move entries in the middle of the copy.
    for (int32_t i = 0; i < count(); ++i) itemAt(i)->assign(*other.itemAt(i));
    sortIfSorted();
}

// Opens an empty slot and lets itemAt fill it, so new entries are made in one place. Null means
// the index was refused.
KeyedItem* KeyedList::insertEntry(int32_t index, const String& key, RefCountedObject* value) {
    if (!items_->insert(index, nullptr)) return nullptr;
    KeyedItem* item = itemAt(index);
    item->setKey(key);
    item->setValue(value);
    return item;
}

void KeyedList::appendEntry(const String& key, RefCountedObject* value) {
    ZT_ASSERT(insertEntry(count(), key, value), "keyed list cannot grow");
}

int32_t KeyedList::add(const String& key, RefCountedObject* value) {
    int32_t index = count();
    // Only the position is used, whether or not the key was found, so equal keys can be added more
    // than once. The entry goes straight to that position and no sort follows.
    if (sorted_) findKey(key, index);
    ZT_ASSERT(insertEntry(index, key, value), "keyed list cannot grow");
    return index;
}

// The index holds only while the list is unsorted; otherwise the sort decides where the entry ends
// up.
bool KeyedList::insertAt(int32_t index, const String& key) {
    if (!insertEntry(index, key, nullptr)) return false;
    sortIfSorted();
    return true;
}

int32_t KeyedList::indexOfKey(const String& key) {
    if (sorted_) {
        int32_t index = -1;
        return findKey(key, index) ? index : -1;
    }
    for (int32_t i = 0; i < count(); ++i) {
        KeyedItem* item = slot(i);
        // An empty slot counts as having an empty key. Without sorting, the first match wins.
        if (item ? keysEqual(item->key(), key) : key.empty()) return i;
    }
    return -1;
}

RefCountedObject* KeyedList::extractValue(int32_t i) {
    if (i < 0 || i >= count()) return nullptr;
    KeyedItem* item = static_cast<KeyedItem*>(items_->extract(i));
    // The value must be read before the entry is freed.
    RefCountedObject* value = item ? item->value() : nullptr;
    RefCountedObject::free(item);
    return value;
}

void KeyedList::assignFromStrings(StringListInterface* strings) {
    int32_t n = strings->table->count(strings);
    setCount(n);
    // Goes through the function table, so the source need not be a KeyedList.
    for (int32_t i = 0; i < n; ++i) itemAt(i)->setKey(strings->table->keyAt(strings, i));
    sortIfSorted();
}

void KeyedList::appendFrom(KeyedList& other) {
    // The count is fixed before the loop, so a list of 3 appended to itself ends at 6 instead of
    // growing forever. Sorting waits until the end because it would reorder a source that is this
    // same list.
    int32_t n = other.count();
    for (int32_t i = 0; i < n; ++i) {
        KeyedItem* source = other.itemAt(i);
        appendEntry(source->key(), source->value());
    }
    sortIfSorted();
}

void KeyedList::appendFromStrings(StringListInterface* strings) {
    int32_t n = strings->table->count(strings);
    for (int32_t i = 0; i < n; ++i) appendEntry(strings->table->keyAt(strings, i), nullptr);
    sortIfSorted();
}

// Switching on sorts at once; switching off leaves the current order.
void KeyedList::setSorted(bool sorted) {
    if (sorted == sorted_) return;
    sorted_ = sorted;
    sortIfSorted();
}

void KeyedList::setIgnoreCase(bool ignoreCase) {
    if (ignoreCase == ignoreCase_) return;
    // Order depends on the case rule, so a sorted list must be sorted again or binary searches
    // would miss keys.
    ignoreCase_ = ignoreCase;
    sortIfSorted();
}

void KeyedList::sortIfSorted() {
    if (sorted_) sort();
}

} // namespace zt

#pragma once
// KeyedList: (text key, object value) entries that can stay sorted by key and compare keys
// with or without case folding. Entries are made when a slot is first read; values are not
// owned unless clearReleasingValues is asked to release them.
#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/containers/sorting.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"

namespace zt {

class KeyedItem : public RefCountedObject {
public:
    const String& key() const { return key_; }
    RefCountedObject* value() const { return value_; }
    virtual void setKey(const String& key) { key_ = key; }
    virtual void setValue(RefCountedObject* value) { value_ = value; }
    // Copies key and value.
    virtual void assign(const KeyedItem& other);

private:
    String key_;
    RefCountedObject* value_ = nullptr;
};

class KeyedList;

// The COM-shaped face through which other modules use a list as a list of texts: after the
// three IUnknown methods (on the list's reference count), the list operations in this order.
struct StringListInterface {
    struct Table {
        int32_t (*queryInterface)(StringListInterface* self, const Guid& iid, void** out);
        uint32_t (*addRef)(StringListInterface* self);
        uint32_t (*release)(StringListInterface* self);
        int32_t (*count)(StringListInterface* self);
        void (*setCount)(StringListInterface* self, int32_t count);
        void (*clear)(StringListInterface* self);
        int32_t (*addKey)(StringListInterface* self, const String& key);
        bool (*insertAt)(StringListInterface* self, int32_t index, const String& key);
        int32_t (*indexOfKey)(StringListInterface* self, const String& key);
        void (*exchange)(StringListInterface* self, int32_t i, int32_t j);
        String (*keyAt)(StringListInterface* self, int32_t index);
        void (*setKeyAt)(StringListInterface* self, int32_t index, const String& key);
    };
    const Table* table;
    KeyedList* owner;
};

// compareWithValue and binarySearch take a const String* as their value.
class KeyedList : public SortableSequence {
public:
    KeyedList();

    int32_t count() const override { return items_->count(); }
    int32_t compare(int32_t i, int32_t j) const override;
    int32_t compareWithValue(const void* key, int32_t i) const override;
    void swap(int32_t i, int32_t j) override { exchange(i, j); }
    void sortRange(int32_t lo, int32_t hi) override;
    bool binarySearchRange(const void* key, int32_t lo, int32_t hi, int32_t& index) const override;
    using SortableSequence::binarySearch;
    bool binarySearch(const String& key, int32_t& index) const { return binarySearch(&key, index); }
    bool binarySearchRange(const String& key, int32_t lo, int32_t hi, int32_t& index) const {
        return binarySearchRange(&key, lo, hi, index);
    }

    // The entry factory; the base makes a KeyedItem.
    virtual KeyedItem* newItem(int32_t index);
    virtual bool keysEqual(const String& a, const String& b) const;
    virtual int32_t compareKeys(const String& a, const String& b) const;
    // Frees the entries beyond n; new slots stay empty until read.
    virtual void setCount(int32_t n);
    // Creates the entry of an empty slot; null outside the list.
    virtual KeyedItem* itemAt(int32_t i);
    virtual String keyAt(int32_t i);
    virtual void setKeyAt(int32_t i, const String& key);
    virtual void clear();
    virtual void clearReleasingValues(bool release);
    virtual void assign(KeyedList& other);
    virtual int32_t addKey(const String& key) { return add(key, nullptr); }
    // Sorted lists insert at the key's place (duplicates allowed), others append.
    virtual int32_t add(const String& key, RefCountedObject* value);
    virtual bool insertAt(int32_t index, const String& key);
    virtual int32_t indexOfKey(const String& key);
    virtual void exchange(int32_t i, int32_t j) { items_->exchange(i, j); }
    // The entry's value (null for none); removes slot i and frees the entry.
    virtual RefCountedObject* extractValue(int32_t i);
    virtual void assignFromStrings(StringListInterface* strings);
    virtual void appendFrom(KeyedList& other);
    virtual void appendFromStrings(StringListInterface* strings);
    virtual void setSorted(bool sorted);
    virtual void setIgnoreCase(bool ignoreCase);

    RefCountedObject* valueAt(int32_t i);
    bool sorted() const { return sorted_; }
    bool ignoreCase() const { return ignoreCase_; }
    StringListInterface* stringList() { return &stringList_; }

protected:
    // The key search of add and indexOfKey on sorted lists.
    virtual bool findKey(const String& key, int32_t& index) const { return binarySearch(key, index); }
    void teardown() override;

private:
    KeyedItem* slot(int32_t i) const { return static_cast<KeyedItem*>(items_->get(i)); }
    void sortIfSorted();
    // Null when the index is bad or the list cannot grow.
    KeyedItem* insertEntry(int32_t index, const String& key, RefCountedObject* value);
    void appendEntry(const String& key, RefCountedObject* value);

    ObjectList* items_;
    bool ignoreCase_ = false;
    bool sorted_ = false;
    StringListInterface stringList_;
};

} // namespace zt

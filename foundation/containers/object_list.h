#pragma once
// ObjectList: the ordered list of object pointers. Reads outside the list give null, stores
// outside it are broken contracts. The list takes over the reference it is handed; clearing
// releases it, removing and the list's own teardown free nothing.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/containers/sorting.h"
#include "foundation/core/ref_counted_object.h"

namespace zt {

using ObjectCompare = int32_t (*)(RefCountedObject* a, RefCountedObject* b);
using ObjectCompareMethod = std::function<int32_t(RefCountedObject* a, RefCountedObject* b)>;

class ObjectList : public RefCountedObject {
public:
    // The count stays below this.
    static constexpr int32_t countLimit = 0x7FFFFFF;

    int32_t count() const { return count_; }
    int32_t capacity() const { return static_cast<int32_t>(items_.size()); }

    RefCountedObject* get(int32_t index) const {
        return index >= 0 && index < count_ ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    RefCountedObject* first() const { return get(0); }
    RefCountedObject* last() const { return get(count_ - 1); }
    // Stores into an existing slot.
    void set(int32_t index, RefCountedObject* item);
    // Stores at any index >= 0, raising the count when needed.
    void put(int32_t index, RefCountedObject* item);
    // The new index, or -1 at the count limit.
    int32_t add(RefCountedObject* item);
    // index 0..count; false for another index or at the count limit.
    bool insert(int32_t index, RefCountedObject* item);
    void removeAt(int32_t index);
    int32_t indexOf(const RefCountedObject* item) const;
    // The former index or -1.
    int32_t remove(const RefCountedObject* item);
    RefCountedObject* extract(int32_t index);
    void exchange(int32_t i, int32_t j);
    // The first item that is a T; false with index = count when there is none.
    template <typename T> bool findInstanceOf(int32_t& index) const {
        for (index = 0; index < count_; ++index)
            if (dynamic_cast<const T*>(items_[static_cast<std::size_t>(index)])) return true;
        return false;
    }
    void setCount(int32_t n);
    bool growBy(int32_t k);
    void clear();
    // Items that the released items add to the list while it clears stay in it.
    void clearSafely();
    void dropAll();
    void sortWith(ObjectCompare compare);
    void sortWithMethod(const ObjectCompareMethod& compare);

protected:
    void teardown() override;

private:
    std::vector<RefCountedObject*> items_;
    int32_t count_ = 0;
};

// Takes the list out of the variable (null meanwhile), clears it and puts it back, also when
// an item's teardown raises. Returns the list.
ObjectList* clearObjectListDetached(ObjectList*& variable);

// Sorts an object list through a compare method; values of compareWithValue are items.
class ObjectListMethodSorter : public SortableSequence {
public:
    ObjectListMethodSorter(ObjectList* list, ObjectCompareMethod compare)
        : list_(list)
        , compare_(std::move(compare)) {}
    int32_t count() const override { return list_->count(); }
    int32_t compare(int32_t i, int32_t j) const override { return compare_(list_->get(i), list_->get(j)); }
    int32_t compareWithValue(const void* value, int32_t i) const override {
        return compare_(static_cast<RefCountedObject*>(const_cast<void*>(value)), list_->get(i));
    }
    void swap(int32_t i, int32_t j) override { list_->exchange(i, j); }

private:
    ObjectList* list_;
    ObjectCompareMethod compare_;
};

class ObjectListSorter : public ObjectListMethodSorter {
public:
    ObjectListSorter(ObjectList* list, ObjectCompare order)
        : ObjectListMethodSorter(list, order) {}
};

} // namespace zt

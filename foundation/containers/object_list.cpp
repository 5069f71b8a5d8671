/*
 * Keeps the pointers in a vector whose size is the capacity, while count_ says how many leading
 * slots are in use. Slots from count_ on hold null, so raising the count exposes empty slots
 * rather than stale pointers. put, add and insert enlarge the list through growBy, which raises
 * count_ first and leaves the caller to fill the new slot. Only clear and clearSafely release
 * items; the other ways of removing just forget the pointer, so its reference is left to the
 * caller.
 */
#include "foundation/containers/object_list.h"

#include <algorithm>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"

namespace zt {

namespace {

// Every class derives from RefCountedObject, so disposing of an item is dropping its reference.
void dispose(RefCountedObject* item) {
    if (item) item->release();
}

} // namespace

void ObjectList::set(int32_t index, RefCountedObject* item) {
    ZT_ASSERT(index >= 0 && index < count_, "object list index " + std::to_string(index) + " out of range");
    items_[static_cast<std::size_t>(index)] = item;
}

void ObjectList::put(int32_t index, RefCountedObject* item) {
    // The bound keeps index + 1 below countLimit, so growBy cannot refuse here. Putting at 5 in a
    // list of 2 grows the count by 4 and leaves slots 2 to 4 null.
    ZT_ASSERT(index >= 0 && index < countLimit - 1, "object list index " + std::to_string(index) + " out of range");
    if (index >= count_) growBy(index + 1 - count_);
    items_[static_cast<std::size_t>(index)] = item;
}

int32_t ObjectList::add(RefCountedObject* item) {
    if (!growBy(1)) return -1;
    items_[static_cast<std::size_t>(count_ - 1)] = item;
    return count_ - 1;
}

bool ObjectList::insert(int32_t index, RefCountedObject* item) {
    if (index < 0 || index > count_ || !growBy(1)) return false;
    // Taken only after growBy, whose resize may move the storage and invalidate iterators. count_
    // already includes the new slot: inserting at 1 into three items moves slots 1 and 2 to 2 and
    // 3.
    auto at = items_.begin() + index;
    std::move_backward(at, items_.begin() + count_ - 1, items_.begin() + count_);
    *at = item;
    return true;
}

void ObjectList::removeAt(int32_t index) {
    if (index < 0 || index >= count_) return;
    std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    items_[static_cast<std::size_t>(--count_)] = nullptr;
}

int32_t ObjectList::indexOf(const RefCountedObject* item) const {
    for (int32_t i = 0; i < count_; ++i)
        if (items_[static_cast<std::size_t>(i)] == item) return i;
    return -1;
}

int32_t ObjectList::remove(const RefCountedObject* item) {
    int32_t index = indexOf(item);
    // A miss passes -1, which removeAt ignores.
    removeAt(index);
    return index;
}

RefCountedObject* ObjectList::extract(int32_t index) {
    RefCountedObject* item = get(index);
    removeAt(index);
    return item;
}

void ObjectList::exchange(int32_t i, int32_t j) {
    RefCountedObject* a = get(i);
    RefCountedObject* b = get(j);
    set(i, b);
    set(j, a);
}

void ObjectList::setCount(int32_t n) {
    if (n == count_ || n < 0 || n > countLimit - 1) return;
    if (capacity() < n) items_.resize(static_cast<std::size_t>(n), nullptr);
    for (int32_t i = count_ - 1; i >= n; --i) items_[static_cast<std::size_t>(i)] = nullptr;
    count_ = n;
}

bool ObjectList::growBy(int32_t k) {
    if (k <= 0) return false;
    int64_t wanted = static_cast<int64_t>(count_) + k;
    if (wanted >= countLimit) return false;
    count_ = static_cast<int32_t>(wanted);
    // From an empty list the capacity steps are 4, 8, 12, 28, 44, 60, 76 and then 152.
    int32_t c = capacity();
    if (c >= count_) return true;
    // Small steps keep the many short lists small; doubling keeps long appends amortised.
    while (c < count_) c = c < 9 ? c + 4 : c < 65 ? c + 16 : c * 2;
    items_.resize(static_cast<std::size_t>(c), nullptr);
    return true;
}

void ObjectList::clear() {
    // Each slot is emptied before its item is released, so code run by the release finds null
    // there.
    for (int32_t i = 0; i < count_; ++i) dispose(std::exchange(items_[static_cast<std::size_t>(i)], nullptr));
    dropAll();
}

void ObjectList::clearSafely() {
    std::vector<RefCountedObject*> former;
    former.swap(items_);
    int32_t formerCount = std::exchange(count_, 0);
    for (int32_t i = 0; i < formerCount; ++i) dispose(std::exchange(former[static_cast<std::size_t>(i)], nullptr));
    // When nothing was added meanwhile, the old storage, now all null, is put back to keep its
    // capacity.
    if (count_ == 0 && items_.empty()) items_.swap(former);
}

void ObjectList::dropAll() {
    std::vector<RefCountedObject*>().swap(items_);
    count_ = 0;
}

void ObjectList::sortWith(ObjectCompare compare) {
    auto sorter = makeRef<ObjectListSorter>(this, compare);
    sorter->sortRange(0, count_ - 1);
}

void ObjectList::sortWithMethod(const ObjectCompareMethod& compare) {
    auto sorter = makeRef<ObjectListMethodSorter>(this, compare);
    sorter->sortRange(0, count_ - 1);
}

void ObjectList::teardown() {
    dropAll();
    RefCountedObject::teardown();
}

ObjectList* clearObjectListDetached(ObjectList*& variable) {
    ObjectList* list = std::exchange(variable, nullptr);
    // The destructor puts the list back on a normal return and while an exception unwinds.
    struct Restore {
        ObjectList*& variable;
        ObjectList* list;
        ~Restore() { variable = list; }
    } restore{variable, list};
    if (list) list->clear();
    return list;
}

} // namespace zt

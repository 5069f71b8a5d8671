/*
 * Tests ObjectList, an array of reference-counted pointers that may contain nulls. The cases
 * separate dropping pointers without releasing them, clearing with one release per item, and
 * clearing that survives items whose teardown changes the list or throws. Helper classes override
 * teardown to cause these situations from inside a running clear. Items on the stack must leave
 * the list through dropAll, remove or extract, while heap items can be left to clear.
 */
#include "foundation/containers/object_list.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

class Item : public RefCountedObject {
public:
    explicit Item(int32_t initial = 0)
        : value(initial) {}
    int32_t value;
};

class SpecialItem : public Item {};

// Adds a fresh item to a list when it goes, as a destructor with side effects may.
class Rebounder : public RefCountedObject {
public:
    explicit Rebounder(ObjectList* list)
        : list_(list) {}
    // Static, so the test can still reach the new item after the Rebounder itself is destroyed.
    static inline Item* added = nullptr;

protected:
    // Runs when the last reference goes, which in the test happens in the middle of clearSafely.
    void teardown() override {
        added = new Item(99);
        list_->add(added);
        RefCountedObject::teardown();
    }

private:
    ObjectList* list_;
};

TEST(ObjectList, ReadsOutsideGiveNullStoresOutsideAssert) {
    auto list = makeRef<ObjectList>();
    Item a, b;
    EXPECT_EQ(list->first(), nullptr);
    EXPECT_EQ(list->last(), nullptr);
    list->add(&a);
    list->add(&b);
    EXPECT_EQ(list->get(-1), nullptr);
    EXPECT_EQ(list->get(2), nullptr);
    EXPECT_EQ(list->first(), &a);
    EXPECT_EQ(list->last(), &b);
    EXPECT_ASSERTION(list->set(2, &a), "out of range");
    EXPECT_ASSERTION(list->set(-1, &a), "out of range");
    EXPECT_ASSERTION(list->put(-1, &a), "out of range");
    EXPECT_ASSERTION(list->exchange(0, 2), "out of range");
    list->exchange(0, 1);
    EXPECT_EQ(list->first(), &b);
    // Unlike set, put extends the list: storing at 5 gives a count of 6 and leaves nulls at 2 to
    // 4.
    list->put(5, &a);
    EXPECT_EQ(list->count(), 6);
    EXPECT_EQ(list->get(4), nullptr);
    EXPECT_EQ(list->get(5), &a);
    // The items live on the stack, so the list has to let go of them without releasing them.
    list->dropAll();
}

TEST(ObjectList, GrowsInSmallStepsThenDoubles) {
    auto list = makeRef<ObjectList>();
    Item item;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(list->add(&item), i);
        // Records a capacity only when it changes, which leaves the sequence of growth steps.
        if (capacities.empty() || capacities.back() != list->capacity()) capacities.push_back(list->capacity());
    }
    // Growth goes by 4 up to 12, then by 16 up to 76, and then doubles to 152.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 152}));
    list->dropAll();
    EXPECT_EQ(list->capacity(), 0);
}

TEST(ObjectList, CountLimitRefusesGrowthWithoutChange) {
    auto list = makeRef<ObjectList>();
    // A refused count leaves the list as it was, and so does a negative one.
    list->setCount(ObjectList::countLimit);
    EXPECT_EQ(list->count(), 0);
    list->setCount(-1);
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->growBy(0));
    EXPECT_FALSE(list->growBy(-3));
    EXPECT_TRUE(list->growBy(3));
    EXPECT_EQ(list->count(), 3);
    // Three slots plus this growth would equal countLimit exactly, so the limit itself is already
    // out of bounds.
    EXPECT_FALSE(list->growBy(ObjectList::countLimit - 3));
    EXPECT_EQ(list->count(), 3);
    // setCount gives exactly the capacity asked for, and shrinking clears the slots.
    Item item;
    list->setCount(10);
    EXPECT_EQ(list->capacity(), 10);
    list->set(9, &item);
    list->setCount(2);
    list->setCount(10);
    EXPECT_EQ(list->get(9), nullptr);
}

TEST(ObjectList, InsertRemoveAndSearch) {
    auto list = makeRef<ObjectList>();
    Item a, b, c, absent;
    list->add(&a);
    list->add(&c);
    EXPECT_TRUE(list->insert(1, &b));
    // An index equal to the count appends. With four items in the list, 5 is refused.
    EXPECT_TRUE(list->insert(3, &a));
    EXPECT_FALSE(list->insert(5, &a));
    EXPECT_FALSE(list->insert(-1, &a));
    EXPECT_EQ(list->count(), 4);
    // The list is now a, b, c, a, and the search returns the first match.
    EXPECT_EQ(list->indexOf(&a), 0);
    EXPECT_EQ(list->remove(&absent), -1);
    list->removeAt(1);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->get(1), &c);
    EXPECT_EQ(list->get(2), &a);
    // An index outside the list is ignored, without an assertion.
    list->removeAt(7);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->extract(1), &c);
    EXPECT_EQ(list->remove(&a), 0);
    EXPECT_EQ(list->count(), 1);
    // Vacated slots stay null.
    list->setCount(3);
    EXPECT_EQ(list->get(1), nullptr);
    EXPECT_EQ(list->get(2), nullptr);
    list->dropAll();
}

TEST(ObjectList, FindInstanceOfMatchesSubclasses) {
    auto list = makeRef<ObjectList>();
    Item plain;
    SpecialItem special;
    int32_t index = -1;
    list->add(nullptr);
    list->add(&plain);
    EXPECT_FALSE(list->findInstanceOf<SpecialItem>(index));
    // A miss sets the index to the count, here 2, and the null in slot 0 is skipped.
    EXPECT_EQ(index, 2);
    list->add(&special);
    EXPECT_TRUE(list->findInstanceOf<SpecialItem>(index));
    EXPECT_EQ(index, 2);
    // Both objects are Items, and the first match in list order wins.
    EXPECT_TRUE(list->findInstanceOf<Item>(index));
    EXPECT_EQ(index, 1);
    list->dropAll();
}

TEST(ObjectList, ClearDropsOneReferencePerItem) {
    auto list = makeRef<ObjectList>();
    auto* shared = new Item;
    // With two references, the item outlives the clear and can show that exactly one was dropped.
    shared->addRef();
    list->add(shared);
    list->add(nullptr);
    list->add(new Item);
    list->clear();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->capacity(), 0);
    EXPECT_EQ(shared->referenceCount(), 1);
    shared->free();
}

TEST(ObjectList, ClearSafelyKeepsWhatDestructorsAdd) {
    auto list = makeRef<ObjectList>();
    list->add(new Rebounder(list.get()));
    list->clearSafely();
    // The item added during the clear must survive it, neither lost nor released.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->get(0), Rebounder::added);
    // A plain Item adds nothing on teardown, so this time the list ends up empty.
    list->clearSafely();
    EXPECT_EQ(list->count(), 0);
}

class ThrowsInTeardown : public RefCountedObject {
protected:
    void teardown() override { throw std::runtime_error("teardown"); }
};

TEST(ObjectList, DetachedClearRestoresTheVariableWhenAnItemRaises) {
    ObjectList* variable = new ObjectList;
    // A dummy non-null start value, never dereferenced, so that null afterwards proves that
    // teardown ran and saw a null variable.
    ObjectList* seen = reinterpret_cast<ObjectList*>(1);
    class Spy : public RefCountedObject {
    public:
        // Both members are references, so teardown reads the variable as it is at that moment, not
        // as it was at construction.
        Spy(ObjectList*& variable, ObjectList*& seen)
            : variable_(variable)
            , seen_(seen) {}

    protected:
        void teardown() override {
            seen_ = variable_;
            RefCountedObject::teardown();
        }

    private:
        ObjectList*& variable_;
        ObjectList*& seen_;
    };
    variable->add(new Spy(variable, seen));
    ObjectList* list = variable;
    // While the items go, the variable is null; afterwards it points to the same list again, which
    // is also the return value.
    EXPECT_EQ(clearObjectListDetached(variable), list);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(variable, list);
    variable->add(new ThrowsInTeardown);
    // The std::runtime_error from teardown reaches the caller as an AssertionFailure, and the
    // variable must be restored on this path too.
    EXPECT_THROW(clearObjectListDetached(variable), AssertionFailure);
    EXPECT_EQ(variable, list);
    variable->free();
}

// A positive result puts a after b: 5 against 3 gives 2. The casts are unchecked, so the list may
// hold nothing but Items.
int32_t byValue(RefCountedObject* a, RefCountedObject* b) {
    return static_cast<Item*>(a)->value - static_cast<Item*>(b)->value;
}

TEST(ObjectList, SortsWithFunctionsAndMethods) {
    auto list = makeRef<ObjectList>();
    for (int32_t v : {5, 3, 9, 1, 3}) list->add(new Item(v));
    list->sortWith(byValue);
    std::vector<int32_t> values;
    for (int32_t i = 0; i < list->count(); ++i) values.push_back(static_cast<Item*>(list->get(i))->value);
    EXPECT_EQ(values, (std::vector<int32_t>{1, 3, 3, 5, 9}));
    int32_t sign = -1;
    // The captured sign of -1 reverses each comparison, which turns the order into descending.
    list->sortWithMethod([sign](RefCountedObject* a, RefCountedObject* b) { return sign * byValue(a, b); });
    EXPECT_EQ(static_cast<Item*>(list->first())->value, 9);
    EXPECT_EQ(static_cast<Item*>(list->last())->value, 1);
    // Each item was created with a single reference, so clearing destroys them.
    list->clear();
}

} // namespace
} // namespace zt

/*
 * Covers KeyedList, a list of string keys with optional object values that can be kept sorted,
 * with or without case folding. Entries are created lazily on first access, and lookups switch to
 * binary search when the list is sorted. Values are borrowed unless the caller asks for their
 * release. The last tests reach the same list through its StringListInterface, a table of
 * functions that take the interface pointer as first argument.
 */
#include "foundation/containers/keyed_list.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "foundation/text/utf16.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

class Value : public RefCountedObject {};

// Reading goes through keyAt, so a slot that has no entry yet gets one here.
std::vector<String> keysOf(KeyedList& list) {
    std::vector<String> keys;
    for (int32_t i = 0; i < list.count(); ++i) keys.push_back(list.keyAt(i));
    return keys;
}

TEST(KeyedList, SortedListsOrderByUnitsOrByFolding) {
    auto exact = makeRef<KeyedList>();
    // Sorting is switched on while the list is empty, so each addKey has to find its own place.
    exact->setSorted(true);
    for (String k : {u"b", u"a", u"A"}) exact->addKey(k);
    EXPECT_EQ(keysOf(*exact), (std::vector<String>{u"A", u"a", u"b"}));

    auto folded = makeRef<KeyedList>();
    folded->setIgnoreCase(true);
    folded->setSorted(true);
    for (String k : {u"b", u"a", u"A", u"\u00C9", u"\u00E9t\u00E9"}) folded->addKey(k);
    auto keys = keysOf(*folded);
    ASSERT_EQ(keys.size(), 5u);
    // Under folding the two keys are equal, so either may come first.
    EXPECT_TRUE(sameTextIgnoringCase(keys[0], u"a") && sameTextIgnoringCase(keys[1], u"a"));
    EXPECT_EQ(keys[2], u"b");
    EXPECT_EQ(keys[3], u"\u00C9");
    EXPECT_EQ(folded->indexOfKey(u"B"), 2);
    EXPECT_EQ(folded->indexOfKey(u"\u00C9T\u00C9"), 4);
    EXPECT_EQ(folded->indexOfKey(u"c"), -1);
    // Switching folding off re-sorts by units.
    folded->setIgnoreCase(false);
    EXPECT_EQ(keysOf(*folded), (std::vector<String>{u"A", u"a", u"b", u"\u00C9", u"\u00E9t\u00E9"}));
}

TEST(KeyedList, UnsortedListsFindTheFirstEqualKey) {
    auto list = makeRef<KeyedList>();
    Value v1, v2;
    list->add(u"x", &v1);
    list->add(u"y", nullptr);
    list->add(u"x", &v2);
    EXPECT_EQ(list->indexOfKey(u"x"), 0);
    EXPECT_EQ(list->indexOfKey(u"X"), -1);
    list->setIgnoreCase(true);
    EXPECT_EQ(list->indexOfKey(u"X"), 0);
    EXPECT_EQ(list->valueAt(2), &v2);
    list->setSorted(true);
    // The binary search may land on either of the two equal keys, so both indexes are accepted.
    int32_t index = list->indexOfKey(u"x");
    EXPECT_TRUE(index == 0 || index == 1);
    EXPECT_EQ(list->keyAt(2), u"y");
}

TEST(KeyedList, EntriesAreMadeWhenFirstRead) {
    int made = 0;
    class Counting : public KeyedList {
    public:
        explicit Counting(int& made)
            : made_(made) {}
        // Counts each entry the list creates, then leaves the creation to the base class.
        KeyedItem* newItem(int32_t index) override {
            ++made_;
            return KeyedList::newItem(index);
        }

    private:
        int& made_;
    };
    auto list = makeRef<Counting>(made);
    // Raising the count adds slots without making entries; reading the key at 1 then makes just
    // that one.
    list->setCount(3);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->keyAt(1), u"");
    EXPECT_EQ(made, 1);
    // Reads outside the list give null and create nothing, so the counter stays at 1.
    EXPECT_EQ(list->itemAt(3), nullptr);
    EXPECT_EQ(list->valueAt(-1), nullptr);
    EXPECT_EQ(made, 1);
    // An empty slot matches only the empty key; entries sort after empty slots.
    EXPECT_EQ(list->indexOfKey(u""), 0);
    list->setKeyAt(1, u"k");
    list->setSorted(true);
    EXPECT_EQ(list->keyAt(2), u"k");
    // Writing a key outside the list asserts, unlike reading there.
    EXPECT_ASSERTION(list->setKeyAt(3, u"z"), "out of range");
}

TEST(KeyedList, EmptyKeysSortFirst) {
    auto list = makeRef<KeyedList>();
    list->setSorted(true);
    for (String k : {u"m", u"", u"a", u""}) list->addKey(k);
    EXPECT_EQ(keysOf(*list), (std::vector<String>{u"", u"", u"a", u"m"}));
    int32_t index = -1;
    EXPECT_TRUE(list->binarySearch(String(u"a"), index));
    EXPECT_EQ(index, 2);
    // A miss reports where the key would be inserted: b belongs at 3, between a at 2 and m at 3.
    EXPECT_FALSE(list->binarySearch(String(u"b"), index));
    EXPECT_EQ(index, 3);
    // Ranges are clamped to the list.
    EXPECT_FALSE(list->binarySearchRange(String(u"z"), -5, 99, index));
    EXPECT_EQ(index, 4);
}

TEST(KeyedList, InsertExtractAndCount) {
    auto list = makeRef<KeyedList>();
    auto* value = new Value;
    list->add(u"a", value);
    list->addKey(u"c");
    EXPECT_TRUE(list->insertAt(1, u"b"));
    // The list holds three keys, so 4 leaves a gap after the end and is refused.
    EXPECT_FALSE(list->insertAt(4, u"x"));
    EXPECT_FALSE(list->insertAt(-1, u"x"));
    EXPECT_EQ(keysOf(*list), (std::vector<String>{u"a", u"b", u"c"}));
    // Extracting removes the whole entry and returns its value with the reference count unchanged.
    EXPECT_EQ(list->extractValue(0), value);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(value->referenceCount(), 1);
    EXPECT_EQ(list->extractValue(5), nullptr);
    list->exchange(0, 1);
    EXPECT_EQ(keysOf(*list), (std::vector<String>{u"c", u"b"}));
    list->setCount(1);
    EXPECT_EQ(keysOf(*list), (std::vector<String>{u"c"}));
    value->free();
}

TEST(KeyedList, ClearingReleasesValuesOnlyWhenAsked) {
    auto list = makeRef<KeyedList>();
    auto* kept = new Value;
    auto* shared = new Value;
    // The list will release one reference, and this extra one keeps the object alive for the check
    // after it.
    shared->addRef();
    list->add(u"kept", kept);
    list->clear();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(kept->referenceCount(), 1);
    list->add(u"kept", kept);
    list->add(u"shared", shared);
    list->addKey(u"none");
    // A key without a value is accepted here. The kept value held a single reference, so it is
    // gone after this call and must not be touched again.
    list->clearReleasingValues(true);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(shared->referenceCount(), 1);
    shared->free();
}

TEST(KeyedList, AssignsAndAppendsFromListsAndStringLists) {
    auto source = makeRef<KeyedList>();
    Value v;
    source->add(u"q", &v);
    source->addKey(u"p");
    auto target = makeRef<KeyedList>();
    // The target starts with more keys than the source, so a leftover third key would show up
    // after the assignment.
    target->addKey(u"old1");
    target->addKey(u"old2");
    target->addKey(u"old3");
    target->assign(*source);
    EXPECT_EQ(keysOf(*target), (std::vector<String>{u"q", u"p"}));
    EXPECT_EQ(target->valueAt(0), &v);
    target->setSorted(true);
    // Appending to a sorted list puts each key in its place and keeps duplicates: p, p, q, q
    // rather than p, q, q, p.
    target->appendFrom(*source);
    EXPECT_EQ(keysOf(*target), (std::vector<String>{u"p", u"p", u"q", u"q"}));

    StringListInterface* strings = source->stringList();
    auto copy = makeRef<KeyedList>();
    copy->add(u"x", &v);
    copy->assignFromStrings(strings);
    EXPECT_EQ(keysOf(*copy), (std::vector<String>{u"q", u"p"}));
    EXPECT_EQ(copy->valueAt(0), &v);
    // Keys appended through the string interface arrive without values: slot 2 receives q but
    // holds null, although the source has a value there.
    copy->appendFromStrings(strings);
    EXPECT_EQ(keysOf(*copy), (std::vector<String>{u"q", u"p", u"q", u"p"}));
    EXPECT_EQ(copy->valueAt(2), nullptr);
}

TEST(KeyedList, StringListInterfaceForwardsToTheList) {
    auto list = makeRef<KeyedList>();
    StringListInterface* s = list->stringList();
    // The returned counts start from the single reference that makeRef holds, so the interface
    // shares the list's lifetime.
    EXPECT_EQ(s->table->addRef(s), 2u);
    EXPECT_EQ(s->table->release(s), 1u);
    EXPECT_EQ(s->table->addKey(s, u"one"), 0);
    EXPECT_TRUE(s->table->insertAt(s, 0, u"zero"));
    EXPECT_EQ(s->table->count(s), 2);
    EXPECT_EQ(s->table->keyAt(s, 1), u"one");
    EXPECT_EQ(s->table->indexOfKey(s, u"one"), 1);
    s->table->exchange(s, 0, 1);
    s->table->setKeyAt(s, 0, u"first");
    EXPECT_EQ(keysOf(*list), (std::vector<String>{u"first", u"zero"}));
    s->table->setCount(s, 1);
    EXPECT_EQ(list->count(), 1);
    s->table->clear(s);
    EXPECT_EQ(list->count(), 0);
    void* out = nullptr;
    EXPECT_EQ(s->table->queryInterface(s, iidUnknown, &out), S_OK);
    EXPECT_EQ(out, list->unknownInterface());
    // A successful queryInterface adds a reference for its caller, and this gives it back.
    list->release();
}

} // namespace
} // namespace zt

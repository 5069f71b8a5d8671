/*
 * Checks a hashed name lookup that holds references to its objects. Items are numbered from 1 in
 * order of adding, and entries serve both as chain heads, through slotValue, and as items linked
 * by next, with 0 ending a chain. The length is 0 while empty, then one more than the number of
 * chains, which doubles when the items outgrow it.
 */
#include "drawing/style/name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/text/utf16.h"

namespace zt {
namespace {

// Counts its teardowns, so that a test sees which objects the index released.
class Counted : public RefCountedObject {
public:
    explicit Counted(int* freed)
        : freed_(freed) {}

protected:
    void teardown() override {
        // Counted before the base teardown, after which the object's members are not touched
        // again.
        ++*freed_;
        RefCountedObject::teardown();
    }

private:
    int* freed_;
};

Utf8Text utf8(std::string_view text) {
    return Utf8Text::fromBytes(text);
}

TEST(NameIndex, FindsByNameInEitherCase) {
    int freed = 0;
    NameIndex index;
    EXPECT_EQ(index.find(u"button", true), nullptr);
    EXPECT_EQ(index.length(), 0);
    // The test keeps a bare pointer for comparison and never releases it; the index's release is
    // what tears the object down.
    auto* button = new Counted(&freed);
    auto* label = new Counted(&freed);
    EXPECT_EQ(index.add(utf8("Button.Hot"), button), 1);
    EXPECT_EQ(index.add(utf8("label"), label), 2);
    EXPECT_EQ(index.length(), 33);
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(index.find(u"Button.Hot", false), button);
    EXPECT_EQ(index.find(u"button.hot", true), button);
    EXPECT_EQ(index.find(u"BUTTON.HOT", true), button);
    EXPECT_EQ(index.find(u"button.hot", false), nullptr);
    EXPECT_EQ(index.find(u"LABEL", true), label);
    EXPECT_EQ(index.find(u"labels", true), nullptr);
    EXPECT_EQ(index.find(u"", true), nullptr);
    index.clear();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(index.length(), 0);
    EXPECT_EQ(index.find(u"label", true), nullptr);
}

TEST(NameIndex, NewestOfTheSameNameFirst) {
    int freed = 0;
    NameIndex index;
    auto* first = new Counted(&freed);
    auto* second = new Counted(&freed);
    index.add(utf8("same"), first);
    index.add(utf8("SAME"), second);
    EXPECT_EQ(index.find(u"same", true), second);
    EXPECT_EQ(index.find(u"same", false), first);
    // Both on one chain: the newer item leads to the older one.
    const int32_t head = index.entry(int32_t(utf8("same").hashIgnoringCase() & 31) + 1).slotValue;
    EXPECT_EQ(head, 2);
    EXPECT_EQ(index.entry(2).next, 1);
    EXPECT_EQ(index.entry(1).next, 0);
}

TEST(NameIndex, GrowsOnThe33rdItem) {
    int freed = 0;
    std::vector<Counted*> objects;
    {
        NameIndex index;
        for (int32_t i = 0; i < 40; ++i) {
            objects.push_back(new Counted(&freed));
            EXPECT_EQ(index.add(utf8("style" + std::to_string(i)), objects.back()), i + 1);
            // The item with i = 32 is the 33rd, the first that 32 chains do not allow for.
            EXPECT_EQ(index.length(), i < 32 ? 33 : 65) << i;
        }
        EXPECT_EQ(index.count(), 40);
        for (int32_t i = 0; i < 40; ++i)
            EXPECT_EQ(index.find(utf8ToUtf16("STYLE" + std::to_string(i)), true), objects[size_t(i)]);
        // Every item is on exactly one chain, newest first.
        int32_t linked = 0;
        for (int32_t chain = 1; chain <= 64; ++chain) {
            // One above the highest item number, so any head passes. Requiring each number to fall
            // also keeps a miswired chain from going unnoticed.
            int32_t previous = 41;
            for (int32_t j = index.entry(chain).slotValue; j > 0; j = index.entry(j).next) {
                EXPECT_LT(j, previous);
                previous = j;
                ++linked;
            }
        }
        EXPECT_EQ(linked, 40);
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 40) << "the index releases its objects when it goes";
}

TEST(NameIndex, LengthsDoubleLessOne) {
    int freed = 0;
    NameIndex index;
    std::vector<int32_t> lengths;
    // The 33rd, 65th and 129th items each trigger growth, so 129 is the smallest count that
    // reaches 257.
    for (int32_t i = 0; i < 129; ++i) {
        index.add(utf8(std::to_string(i)), new Counted(&freed));
        if (lengths.empty() || lengths.back() != index.length()) lengths.push_back(index.length());
    }
    EXPECT_EQ(lengths, (std::vector<int32_t>{33, 65, 129, 257}));
}

} // namespace
} // namespace zt

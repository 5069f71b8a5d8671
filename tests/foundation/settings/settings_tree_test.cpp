/*
 * Checks the settings tree in memory: lookup by name, placement of new children, ownership, typed
 * values and path access. Tests build small containers from nodes made by key and then look at
 * both the result of a call and the side effects it leaves, such as child order, parent links or
 * the size of the hash table. Names match without regard to case throughout. A node has one owning
 * container at a time, and a test that keeps a raw node beyond its container's hold on it takes a
 * reference and frees it afterwards.
 */
#include "foundation/settings/settings_tree.h"

#include <gtest/gtest.h>

#include "foundation/core/ref.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

Utf8Text t(std::string_view s) {
    return Utf8Text::fromBytes(s);
}

// The new node carries one reference that belongs to the caller, who either hands it to a
// container with appendChild or wraps it with adopt.
SettingsNode* key(std::string_view name, std::string_view value) {
    return new SettingsNode(t(name), t(value));
}

TEST(SettingsTree, RepeatedNamesFindTheLastOne) {
    auto section = makeRef<SettingsSection>(t("s"));
    section->appendChild(key("key", "1"));
    section->appendChild(key("key", "2"));
    SettingsNode* found = SettingsContainer::findNamed(section.get(), u"KEY");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SettingsNode::getInt(found, 0), 2);
    // Removal passes the container's reference to the caller, hence the free below. With the later
    // node gone, the earlier one of the same name is found again.
    SettingsNode* removed = section->removeChildAt(found->index());
    EXPECT_EQ(SettingsNode::getInt(SettingsContainer::findNamed(section.get(), u"key"), 0), 1);
    removed->free();
}

TEST(SettingsTree, HashTableIsBuiltOnDemandAndDroppedWhenFull) {
    auto block = makeRef<SettingsBlock>();
    // The name is looked up while the block is still empty, so no table is needed yet.
    SettingsContainer::getOrAddNamed(block.get(), u"k0");
    EXPECT_EQ(block->hashTableSize(), 0);
    // This lookup meets one child and builds the table with 16 slots.
    SettingsContainer::getOrAddNamed(block.get(), u"k1");
    EXPECT_EQ(block->hashTableSize(), 16);
    // Adds 14 keys, kc to kp, for 16 children in all. The table is full but still in use.
    for (int i = 2; i < 16; ++i) SettingsContainer::getOrAddNamed(block.get(), u"k" + std::u16string(1, u'a' + i));
    EXPECT_EQ(block->hashTableSize(), 16);
    // The seventeenth child does not fit, so the table is dropped at once and rebuilt with 32
    // slots by the next lookup, not by the append.
    block->appendChild(key("k17", "x"));
    EXPECT_EQ(block->hashTableSize(), 0);
    EXPECT_NE(SettingsContainer::findNamed(block.get(), u"K17"), nullptr);
    EXPECT_EQ(block->hashTableSize(), 32);
    // The rebuilt table must hold the older keys too, not just the one that caused the growth.
    for (int i = 2; i < 16; ++i)
        EXPECT_NE(SettingsContainer::findNamed(block.get(), u"k" + std::u16string(1, u'a' + i)), nullptr);
}

TEST(SettingsTree, KeysGoBeforeTrailingLinesAndBlocks) {
    auto section = makeRef<SettingsSection>(t("s"));
    section->appendChild(key("a", "1"));
    section->appendChild(new SettingsNode({}, t("; comment")));
    // The block goes in front of the trailing comment, and the key c then goes in front of the
    // block. The order becomes a, c, b, comment.
    SettingsBlock* block = SettingsBlock::create(section.get(), t("b"), {});
    SettingsContainer::getOrAddNamed(section.get(), u"c");
    ASSERT_EQ(section->childCount(), 4);
    EXPECT_EQ(SettingsNode::name(section->childAt(1)), u"c");
    EXPECT_EQ(section->childAt(2), block);
    EXPECT_EQ(SettingsNode::valueText(section->childAt(3)).view(), "; comment");
    // A further block follows the existing one but still precedes the comment, which moves to
    // index 4.
    SettingsBlock* second = SettingsBlock::create(section.get(), t("b2"), {});
    EXPECT_EQ(second->index(), 3);
    EXPECT_EQ(section->nextBlock(block), second);
    EXPECT_EQ(section->findBlock(u"B2"), second);
}

// The section, its block and the name sought are all called x, so each lookup is told apart by the
// kind of node it accepts. Asking for SettingsNode finds the block because a block is also a node.
TEST(SettingsTree, FindNamedSeesOnlyKeysFindChildOfClassSeesAll) {
    auto document = makeRef<SettingsDocument>();
    SettingsContainer* section = getOrAddSection(document.get(), u"x");
    SettingsBlock::create(section, t("x"), t("v"));
    EXPECT_EQ(SettingsContainer::findNamed(section, u"x"), nullptr);
    EXPECT_NE(section->findChildOfClass<SettingsBlock>(u"X"), nullptr);
    EXPECT_NE(section->findChildOfClass<SettingsNode>(u"x"), nullptr);
    EXPECT_EQ(SettingsContainer::findNamed(document.get(), u"x"), nullptr);
    EXPECT_EQ(findSection(document.get(), u"X"), section);
    // The value is compared without regard to case as well.
    EXPECT_NE(section->findBlockWithValue(u"x", u"V"), nullptr);
    EXPECT_EQ(section->findBlockWithValue(u"x", u"w"), nullptr);
}

TEST(SettingsTree, TypedGettersTakeDefaultsAndNullNodes) {
    // A number must fill the whole text: "12abc" is not read as 12 but gives the default 7, as
    // "true" does.
    struct Case {
        std::string_view value;
        bool boolean;
        int32_t integer;
    } cases[] = {{"1", true, 1}, {"0", false, 0}, {"true", true, 7}, {"10", true, 10}, {"12abc", true, 7}};
    for (const auto& c : cases) {
        auto node = Ref<SettingsNode>::adopt(key("k", c.value));
        EXPECT_EQ(SettingsNode::getBool(node.get(), true), c.boolean) << c.value;
        EXPECT_EQ(SettingsNode::getInt(node.get(), 7), c.integer) << c.value;
    }
    EXPECT_EQ(SettingsNode::getInt(nullptr, 3), 3);
    EXPECT_EQ(SettingsNode::getString(nullptr), u"");
    EXPECT_DOUBLE_EQ(SettingsNode::getFloat(nullptr, 1.5), 1.5);
    // A null node matches the first entry and gives index 0, not the default -1.
    EXPECT_EQ(SettingsNode::matchValue(nullptr, std::vector<String>{u"", u"a"}, false, -1), 0);
    auto node = Ref<SettingsNode>::adopt(key("k", "Two"));
    std::vector<String> names{u"one", u"two"};
    // The flag chooses whether case is ignored: "Two" is entry 1 with true, and with false nothing
    // matches, so the default comes back.
    EXPECT_EQ(SettingsNode::matchValue(node.get(), names, true, -1), 1);
    EXPECT_EQ(SettingsNode::matchValue(node.get(), names, false, -1), -1);
    node->setFloat(0.25);
    EXPECT_EQ(SettingsNode::valueText(node.get()).view(), "0.25");
    // Lies outside the 32-bit range, so a path through a 32-bit integer would change it.
    node->setInt64(-5000000000);
    EXPECT_EQ(SettingsNode::getInt64(node.get(), 0), -5000000000);
}

TEST(SettingsTree, DocumentApiReadsAndWrites) {
    auto document = makeRef<SettingsDocument>();
    document->appendChild(key("top", "t"));
    writeSetting(document.get(), u"Main", u"name", u"value");
    // Finds the section written as "Main" and adds to it instead of making a second one.
    writeIntSetting(document.get(), u"main", u"count", 12);
    EXPECT_EQ(readSetting(document.get(), u"", u"top", u"-"), u"t");
    EXPECT_EQ(readSetting(document.get(), u"MAIN", u"NAME", u"-"), u"value");
    EXPECT_EQ(readIntSetting(document.get(), u"main", u"count", 0), 12);
    EXPECT_EQ(readIntSetting(document.get(), u"other", u"count", -1), -1);
    EXPECT_FALSE(readBoolSetting(nullptr, u"main", u"x", false));
    SettingsContainer* main = findSection(document.get(), u"main");
    // Two keys and the blank line that came with the new section. Both keys were placed ahead of
    // that line.
    ASSERT_EQ(main->childCount(), 3);
    EXPECT_EQ(SettingsNode::name(main->childAt(0)), u"name");
    EXPECT_EQ(SettingsNode::name(main->childAt(1)), u"count");
    EXPECT_TRUE(SettingsNode::valueText(main->childAt(2)).isEmpty());
}

TEST(SettingsTree, ColonPathsCreateSectionsBlocksAndKeys) {
    auto document = makeRef<SettingsDocument>();
    // The first part names a section, the middle part a block and the last part a key. Each
    // missing one is created on the way.
    SettingsNode* c = document->walkColonPath(u"a:b:c");
    ASSERT_NE(c, nullptr);
    SettingsContainer* a = findSection(document.get(), u"a");
    ASSERT_NE(a, nullptr);
    SettingsBlock* b = a->findBlock(u"b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(c->parent(), b);
    // Without further names the walk still ends at b, the one block that a holds.
    EXPECT_EQ(document->walkColonPath(u"a::"), b);
    EXPECT_EQ(document->walkPath(u"a:b:c", u':', false), c);
    // With false nothing is created, so an unknown path gives null.
    EXPECT_EQ(document->walkPath(u"x:y", u':', false), nullptr);
    EXPECT_EQ(document->walkPath(u"a:", u':', false), a);
}

TEST(SettingsTree, RenamingMovesTheHashChainCaseOnlyChangesTheText) {
    auto block = makeRef<SettingsBlock>();
    for (auto n : {"a", "b", "c"}) block->appendChild(key(n, n));
    // The result is not needed: the lookup makes the block build its hash table, so the renames
    // below have chains to update.
    SettingsContainer::findNamed(block.get(), u"a");
    SettingsNode* b = block->childAt(1);
    // The node has to leave the chain of its old name and join that of the new one, while its
    // position among the children stays the same.
    b->setName(u"zz");
    EXPECT_EQ(b->index(), 1);
    EXPECT_EQ(SettingsContainer::findNamed(block.get(), u"b"), nullptr);
    EXPECT_EQ(SettingsContainer::findNamed(block.get(), u"ZZ"), b);
    // The new name equals the old one apart from case, so the node stays findable as before and
    // just its stored text changes.
    b->setName(u"ZZ");
    EXPECT_EQ(SettingsNode::name(b), u"ZZ");
    EXPECT_EQ(SettingsContainer::findNamed(block.get(), u"zz"), b);
}

TEST(SettingsTree, InsertionRefusesCyclesAndBadIndices) {
    auto outer = makeRef<SettingsBlock>();
    SettingsBlock* inner = SettingsBlock::create(outer.get(), t("in"), {});
    // Putting outer inside its own child, or inside itself, would close a loop in the tree.
    EXPECT_FALSE(inner->insertChild(0, outer.get()));
    EXPECT_FALSE(outer->insertChild(0, outer.get()));
    // Refused insertions take no ownership, so the node stays in the test's hands and is released
    // by this Ref.
    auto loose = Ref<SettingsNode>::adopt(key("k", "v"));
    EXPECT_FALSE(outer->insertChild(5, loose.get()));
    EXPECT_FALSE(outer->insertChild(-1, loose.get()));
    EXPECT_FALSE(outer->insertChild(0, nullptr));
    auto section = Ref<SettingsSection>::adopt(SettingsSection::create(false));
    // A section inside a block is an error of type, reported by an exception and not by false. The
    // section must be left without a parent.
    EXPECT_THROW(outer->insertChild(0, section.get()), InvalidCastError);
    EXPECT_EQ(section->parent(), nullptr);
}

TEST(SettingsTree, MovingANodeBetweenContainersKeepsOneOwner) {
    auto a = makeRef<SettingsBlock>();
    auto b = makeRef<SettingsBlock>();
    a->appendChild(key("k", "v"));
    SettingsNode* k = a->childAt(0);
    // Inserting a node that has a parent moves it: it leaves a first, and the count stays at one
    // instead of being shared.
    EXPECT_TRUE(b->insertChild(0, k));
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(k->parent(), b.get());
    EXPECT_EQ(k->referenceCount(), 1);
    // Index 1 is valid while k still counts as a child. Once k is taken out the list is empty, so
    // it lands at 0.
    EXPECT_TRUE(b->insertChild(1, k));
    EXPECT_EQ(k->index(), 0);
}

TEST(SettingsTree, NumberedKeys) {
    auto block = makeRef<SettingsBlock>();
    block->appendChild(key("Item12", "a"));
    block->appendChild(key("12", "b"));
    EXPECT_EQ(SettingsNode::getString(block->findNumbered(u"item", 12)), u"a");
    EXPECT_EQ(SettingsNode::getString(block->findNumbered(u"", 12)), u"b");
    // The number must match in full: "Item12" ends in 2 but is not item 2.
    EXPECT_EQ(block->findNumbered(u"item", 2), nullptr);
    // A negative number keeps its sign in the name.
    SettingsNode* added = block->getOrAddNumbered(u"item", -3);
    EXPECT_EQ(SettingsNode::name(added), u"item-3");
    EXPECT_EQ(block->findNumbered(u"ITEM", -3), added);
}

TEST(SettingsTree, CloneAndClear) {
    auto document = makeRef<SettingsDocument>();
    writeSetting(document.get(), u"s", u"k", u"v");
    SettingsBlock::create(findSection(document.get(), u"s"), t("b"), t("1"))->appendChild(key("inner", "2"));
    // clone returns a plain node pointer with a reference for the caller. The cast checks that the
    // copy is a document again.
    auto copy = Ref<SettingsNode>::adopt(document->clone());
    auto* copied = dynamic_cast<SettingsDocument*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(readSetting(copied, u"s", u"k", u""), u"v");
    EXPECT_NE(copied->walkPath(u"s:b:inner", u':', false), nullptr);
    // The copy needs a section index of its own, filled while its children are copied.
    EXPECT_EQ(SettingsNodeIndex::count(copied->sectionIndex()), 1);

    SettingsNode* kept = findSection(document.get(), u"s")->childAt(0);
    // Keeps the node alive through clear, which must detach it from the section it destroys.
    kept->addRef();
    document->clear();
    EXPECT_EQ(kept->parent(), nullptr);
    EXPECT_EQ(SettingsNodeIndex::count(document->sectionIndex()), 0);
    kept->free();
}

} // namespace
} // namespace zt

/*
 * Exercises two hash containers that treat collisions differently. StringIntMap keeps its entries
 * in one indexed array, doubles it when full and puts the newest entry at the head of a chain.
 * StringHashMap has a fixed bucket count given at construction and chains reference-counted nodes
 * in order of arrival. Its nodes carry item pointers, and the caller decides when clearing whether
 * those items are released.
 */
#include "foundation/containers/hash_map.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "foundation/text/text_hash.h"
#include "foundation/text/utf16.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

TEST(StringIntMap, GrowsByDoublingAndChainsNewestFirst) {
    StringIntMap map;
    // The second argument is the fallback returned for a missing key.
    EXPECT_EQ(map.get("absent", -7), -7);
    EXPECT_EQ(map.indexOf("absent"), -1);
    for (int32_t i = 0; i < 16; ++i) map.set("key" + std::to_string(i), i);
    EXPECT_EQ(map.capacity, 16);
    // Sixteen entries still fit a capacity of 16, and the seventeenth doubles it to 32.
    map.set("key16", 16);
    EXPECT_EQ(map.capacity, 32);
    EXPECT_EQ(map.used, 17);
    for (int32_t i = 0; i <= 16; ++i) EXPECT_EQ(map.get("key" + std::to_string(i), -1), i);
    // Setting an existing key replaces its value in place, so the used count stays at 17.
    map.set("key3", 33);
    EXPECT_EQ(map.get("key3", -1), 33);
    EXPECT_EQ(map.used, 17);
    EXPECT_EQ(map.get("KEY3", -1), -1);
    // Entries with one bucket: the newest heads the chain.
    StringIntMap same;
    int32_t first = same.addEntry("a", 5, 1);
    // Hashes 5 and 21 both fall into bucket 5 while the capacity is 16.
    int32_t second = same.addEntry("b", 5 + 16, 2);
    // The head holds an entry index plus one, while next holds the plain index and ends the chain
    // with -1. Mixing the two forms would follow the wrong entry.
    EXPECT_EQ(same.entries[5].head, second + 1);
    EXPECT_EQ(same.entries[second].next, first);
    EXPECT_EQ(same.entries[first].next, -1);
    EXPECT_ASSERTION(same.rehash(24), "power of two");
    same.reset();
    EXPECT_EQ(same.capacity, 0);
    EXPECT_EQ(same.get("a", 0), 0);
}

class Payload : public RefCountedObject {};

TEST(StringHashMap, BucketsByHashModuloTheCount) {
    auto map = makeRef<StringHashMap>(16);
    EXPECT_EQ(map->bucketFor(16), map->bucketFor(0));
    EXPECT_EQ(map->bucketFor(17), map->bucketFor(1));
    EXPECT_NE(map->bucketFor(1), map->bucketFor(0));
    // A request for zero buckets gives one, so the modulo has a valid divisor.
    EXPECT_EQ(makeRef<StringHashMap>(0)->bucketCount(), 1);
    EXPECT_EQ(map->hashKey(u"abc"), hashChars(u"abc"));
}

TEST(StringHashMap, FindOrAddCreatesOneNodePerKey) {
    auto map = makeRef<StringHashMap>(4);
    EXPECT_EQ(map->find(u"k"), nullptr);
    bool created = false;
    StringHashNode* node = map->findOrAdd(u"k", created);
    EXPECT_TRUE(created);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->key(), u"k");
    EXPECT_TRUE(node->flags() & RefCountedObject::flagAdopted);
    EXPECT_EQ(map->findOrAdd(u"k", created), node);
    EXPECT_FALSE(created);
    EXPECT_EQ(node->bucket()->first(), node);
    EXPECT_EQ(node->bucket()->last(), node);
    // Keys of one bucket chain in the order they came.
    StringHashNode* other = map->findOrAdd(u"o");
    StringHashNode* third = map->findOrAdd(u"s");
    // The link checks below mean something only if both keys share a bucket, so this premise is
    // asserted first.
    ASSERT_EQ(hashChars(u"k") % 4, hashChars(u"o") % 4);
    EXPECT_EQ(node->next(), other);
    EXPECT_EQ(other->previous(), node);
    StringHashNode* found = nullptr;
    EXPECT_TRUE(map->tryGet(u"s", found));
    EXPECT_EQ(found, third);
    // Lookup is case-sensitive, and a miss overwrites the earlier result with null.
    EXPECT_FALSE(map->tryGet(u"K", found));
    EXPECT_EQ(found, nullptr);
}

TEST(StringHashMap, RemovingKeepsTheCursorAndTheItemsRight) {
    auto map = makeRef<StringHashMap>(8);
    auto* payload = new Payload;
    map->findOrAdd(u"a")->add(payload);
    map->findOrAdd(u"b");
    map->findOrAdd(u"c");
    EXPECT_TRUE(map->contains(u"a"));
    EXPECT_TRUE(map->remove(u"a"));
    EXPECT_FALSE(map->contains(u"a"));
    EXPECT_FALSE(map->remove(u"a"));
    // Removing the key destroys its node but leaves the payload's reference alone, so the test
    // must free the payload itself.
    EXPECT_EQ(payload->referenceCount(), 1);
    // The middle node of a chain unlinks cleanly.
    auto chain = makeRef<StringHashMap>(1);
    StringHashNode* x = chain->findOrAdd(u"x");
    chain->findOrAdd(u"y");
    StringHashNode* z = chain->findOrAdd(u"z");
    EXPECT_TRUE(chain->remove(u"y"));
    EXPECT_EQ(x->next(), z);
    EXPECT_EQ(z->previous(), x);
    // Removing the first node must also move the bucket's first pointer on to z.
    EXPECT_TRUE(chain->remove(u"x"));
    EXPECT_EQ(z->bucket()->first(), z);
    EXPECT_TRUE(chain->contains(u"z"));
    payload->free();
}

TEST(StringHashMap, ClearReleasesContentsOnlyWhenAsked) {
    auto map = makeRef<StringHashMap>(8);
    auto* kept = new Payload;
    map->findOrAdd(u"kept")->add(kept);
    map->clear(false);
    EXPECT_FALSE(map->contains(u"kept"));
    EXPECT_EQ(kept->referenceCount(), 1);
    auto* shared = new Payload;
    // The second reference keeps the object alive through clear(true), so that its count can be
    // read afterwards.
    shared->addRef();
    map->findOrAdd(u"one")->add(shared);
    map->findOrAdd(u"two")->add(new Payload);
    // Each item loses one reference: shared drops from 2 to 1, and the unnamed payload goes away
    // with its only one.
    map->clear(true);
    EXPECT_EQ(shared->referenceCount(), 1);
    EXPECT_FALSE(map->contains(u"one"));
    // Teardown frees the nodes but not their items.
    map->findOrAdd(u"left")->add(kept);
    map.reset();
    EXPECT_EQ(kept->referenceCount(), 1);
    kept->free();
    shared->free();
}

TEST(StringHashMap, SubclassesChooseHashAndEquality) {
    class Folding : public StringHashMap {
    public:
        Folding()
            : StringHashMap(16) {}
        // Hash and equality must fold case alike. If only keyEquals did, equal keys could land in
        // different buckets and never be compared.
        uint32_t hashKey(const String& key) const override {
            return hashStringIgnoreCase(key, 1, static_cast<int32_t>(key.size()));
        }
        bool keyEquals(const String& a, const String& b) const override { return sameTextIgnoringCase(a, b); }
    };
    auto map = makeRef<Folding>();
    StringHashNode* node = map->findOrAdd(u"\u00C9t\u00E9");
    EXPECT_EQ(map->find(u"x"), nullptr);
    EXPECT_EQ(map->find(u"\u00E9T\u00C9"), node);
}

} // namespace
} // namespace zt

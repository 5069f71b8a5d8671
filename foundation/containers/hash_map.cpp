/*
 * Implements two chained hash tables. The integer map links its entries by slot number within one
 * array, so growing it only relinks chains. The object map creates buckets on demand, each heading
 * a doubly linked list of nodes that unlink themselves on teardown. Its lookups go through find,
 * which leaves a cursor on the key's bucket and node; adding relies on that cursor, and a node
 * being torn down has to clear it.
 */
#include "foundation/containers/hash_map.h"

#include <algorithm>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/text/text_hash.h"

namespace zt {

namespace {

// Must be a power of two, because buckets are picked with hash & (capacity - 1).
constexpr int32_t firstIntMapCapacity = 16;

} // namespace

void StringIntMap::init() {
    entries.clear();
    capacity = 0;
    used = 0;
}

void StringIntMap::rehash(int32_t n) {
    ZT_ASSERT(n > 0 && (n & (n - 1)) == 0, "hash table capacity " + std::to_string(n) + " is not a power of two");
    ZT_ASSERT(n >= used, "hash table capacity below its entry count");
    // Old heads must go before relinking, or new chains would run into stale ones.
    for (int32_t i = 0; i < capacity; ++i) entries[i].head = 0;
    entries.resize(static_cast<std::size_t>(n));
    capacity = n;
    // Entries keep their slots; only the links change. Heads are stored plus one, so a head of 0
    // yields next -1, the end of the chain.
    for (int32_t j = 0; j < used; ++j) {
        Entry& bucket = entries[entries[j].hash & static_cast<uint32_t>(n - 1)];
        entries[j].next = bucket.head - 1;
        bucket.head = j + 1;
    }
}

// Does not look for an existing key: a duplicate would hide the older entry, being ahead of it in
// the chain. The hash must be hashBytes(key), or indexOf searches another bucket. The table grows
// only when every slot is taken, from 16 to 32 and so on.
int32_t StringIntMap::addEntry(const AnsiString& key, uint32_t hash, int32_t value) {
    if (used == capacity) rehash(capacity == 0 ? firstIntMapCapacity : capacity * 2);
    ZT_ASSERT(used < capacity, "hash table has no free slot");
    int32_t slot = used++;
    Entry& entry = entries[slot];
    entry.key = key;
    entry.hash = hash;
    entry.value = value;
    // This may be the same record as entry, serving as head of another chain's bucket or its own,
    // so the head of a new entry must not be reset.
    Entry& bucket = entries[hash & static_cast<uint32_t>(capacity - 1)];
    entry.next = bucket.head - 1;
    bucket.head = slot + 1;
    return slot;
}

int32_t StringIntMap::indexOf(const AnsiString& key) const {
    // Without this, an empty table would have no head to read.
    if (capacity == 0) return -1;
    uint32_t hash = hashBytes(key);
    for (int32_t i = entries[hash & static_cast<uint32_t>(capacity - 1)].head - 1; i >= 0; i = entries[i].next)
        if (entries[i].key == key) return i;
    return -1;
}

int32_t StringIntMap::get(const AnsiString& key, int32_t defaultValue) const {
    int32_t i = indexOf(key);
    return i < 0 ? defaultValue : entries[i].value;
}

void StringIntMap::set(const AnsiString& key, int32_t value) {
    int32_t i = indexOf(key);
    if (i >= 0)
        entries[i].value = value;
    else
        addEntry(key, hashBytes(key), value);
}

StringHashNode::StringHashNode(StringHashBucket* bucket, const String& key)
    : bucket_(bucket)
    , key_(key) {
    ZT_ASSERT(bucket, "hash node made without a bucket");
    markAdopted();
    previous_ = bucket->last_;
    if (previous_)
        previous_->next_ = this;
    else
        bucket->first_ = this;
    bucket->last_ = this;
}

// Unlinks the node, moving the bucket's first or last pointer when it stood at an end. The
// assertions check that both neighbours still point back.
void StringHashNode::teardown() {
    ZT_ASSERT(previous_ ? previous_->next_ == this : bucket_->first_ == this, "hash bucket chain broken before a node");
    ZT_ASSERT(next_ ? next_->previous_ == this : bucket_->last_ == this, "hash bucket chain broken after a node");
    (previous_ ? previous_->next_ : bucket_->first_) = next_;
    (next_ ? next_->previous_ : bucket_->last_) = previous_;
    previous_ = next_ = nullptr;
    // Otherwise the cursor could answer the next lookup with this dead node. The map must
    // therefore still exist here.
    bucket_->map()->forgetNode(this);
    ObjectList::teardown();
}

void StringHashBucket::freeNodes(bool clearContents) {
    // The next node is taken first: a node that someone else still references stays linked.
    for (StringHashNode* node = first_; node;) {
        StringHashNode* next = node->next();
        if (clearContents) node->clear();
        node->free();
        node = next;
    }
}

void StringHashBucket::teardown() {
    freeNodes(false);
    RefCountedObject::teardown();
}

// At least one bucket is kept, so the modulo in bucketFor never divides by zero.
StringHashMap::StringHashMap(int32_t bucketCount)
    : buckets_(static_cast<std::size_t>(std::max(bucketCount, 1)), nullptr) {}

uint32_t StringHashMap::hashKey(const String& key) const {
    return hashChars(key);
}

StringHashBucket* StringHashMap::bucketFor(uint32_t hash) {
    uint32_t n = static_cast<uint32_t>(buckets_.size());
    // The modulo is needed only for hashes beyond the bucket count: with 23 buckets, hash 50 goes
    // to bucket 4.
    StringHashBucket*& bucket = buckets_[hash < n ? hash : hash % n];
    if (!bucket) bucket = new StringHashBucket(this);
    return bucket;
}

StringHashNode* StringHashMap::newNode(StringHashBucket* bucket, const String& key) {
    return new StringHashNode(bucket, key);
}

void StringHashMap::forgetNode(StringHashNode* node) {
    if (cursorNode_ != node) return;
    cursorKey_.clear();
    cursorBucket_ = nullptr;
    cursorNode_ = nullptr;
}

StringHashNode* StringHashMap::find(const String& key) {
    // cursorBucket_ tells whether the cursor is valid. A null cursorNode_ beside it is a
    // remembered miss, which is answered without a search as well.
    if (cursorBucket_ && keyEquals(key, cursorKey_)) return cursorNode_;
    cursorKey_ = key;
    cursorBucket_ = bucketFor(hashKey(key));
    cursorNode_ = cursorBucket_->first();
    while (cursorNode_ && !keyEquals(cursorNode_->key(), key)) cursorNode_ = cursorNode_->next();
    return cursorNode_;
}

bool StringHashMap::tryGet(const String& key, StringHashNode*& node) {
    node = find(key);
    return node != nullptr;
}

StringHashNode* StringHashMap::findOrAdd(const String& key) {
    bool created = false;
    return findOrAdd(key, created);
}

StringHashNode* StringHashMap::findOrAdd(const String& key, bool& created) {
    created = find(key) == nullptr;
    // After a miss, find has left cursorBucket_ on the key's bucket, so no second hash is needed.
    // Storing the node replaces the remembered miss.
    if (created) cursorNode_ = newNode(cursorBucket_, key);
    return cursorNode_;
}

bool StringHashMap::remove(const String& key) {
    StringHashNode* node = find(key);
    if (!node) return false;
    node->free();
    return true;
}

// Buckets stay allocated for reuse; only their nodes are freed.
void StringHashMap::clear(bool clearContents) {
    for (auto it = buckets_.rbegin(); it != buckets_.rend(); ++it)
        if (*it) (*it)->freeNodes(clearContents);
}

void StringHashMap::teardown() {
    // Each slot is nulled before its bucket is freed. Dying nodes call back into forgetNode, so
    // this comes before the base teardown.
    for (auto it = buckets_.rbegin(); it != buckets_.rend(); ++it) RefCountedObject::free(std::exchange(*it, nullptr));
    RefCountedObject::teardown();
}

} // namespace zt

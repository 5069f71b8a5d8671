#pragma once
// StringIntMap: a compact table from 8-bit text keys to integers, one array holding both the
// entries and the bucket heads. StringHashMap: UTF-16 keys to lists of objects, with a
// one-entry cursor that answers a repeated lookup of the same key without hashing.
#include <cstdint>
#include <vector>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"

namespace zt {

struct StringIntMap {
    struct Entry {
        AnsiString key;
        uint32_t hash = 0;
        int32_t value = 0;
        int32_t next = -1; // slot of the next entry of the chain, -1 at its end
        int32_t head = 0;  // 1 + the first slot of bucket number (this slot), 0 for none
    };

    StringIntMap() { init(); }
    void init();
    void reset() { init(); }
    int32_t indexOf(const AnsiString& key) const;
    int32_t get(const AnsiString& key, int32_t defaultValue) const;
    void set(const AnsiString& key, int32_t value);
    int32_t addEntry(const AnsiString& key, uint32_t hash, int32_t value);
    // capacity must be a power of two; every chain then lists its entries newest first.
    void rehash(int32_t capacity);

    std::vector<Entry> entries;
    int32_t capacity = 0;
    int32_t used = 0;
};

class StringHashMap;
class StringHashBucket;

// The objects stored under one key. Its bucket holds it; freeing it unlinks it.
class StringHashNode : public ObjectList {
public:
    StringHashNode(StringHashBucket* bucket, const String& key);
    const String& key() const { return key_; }
    StringHashBucket* bucket() const { return bucket_; }
    StringHashNode* previous() const { return previous_; }
    StringHashNode* next() const { return next_; }

protected:
    void teardown() override;

private:
    friend class StringHashBucket;
    StringHashBucket* bucket_;
    StringHashNode* previous_ = nullptr;
    StringHashNode* next_ = nullptr;
    String key_;
};

class StringHashBucket : public RefCountedObject {
public:
    explicit StringHashBucket(StringHashMap* map)
        : map_(map) {}
    StringHashMap* map() const { return map_; }
    StringHashNode* first() const { return first_; }
    StringHashNode* last() const { return last_; }
    // Frees every node from the first on, clearing their lists first when asked.
    void freeNodes(bool clearContents);

protected:
    void teardown() override;

private:
    friend class StringHashNode;
    StringHashMap* map_;
    StringHashNode* first_ = nullptr;
    StringHashNode* last_ = nullptr;
};

class StringHashMap : public RefCountedObject {
public:
    explicit StringHashMap(int32_t bucketCount);

    virtual uint32_t hashKey(const String& key) const;
    // Creates the bucket on first use.
    virtual StringHashBucket* bucketFor(uint32_t hash);
    virtual StringHashNode* newNode(StringHashBucket* bucket, const String& key);
    // Clears the cursor when it points at node.
    virtual void forgetNode(StringHashNode* node);
    virtual bool keyEquals(const String& a, const String& b) const { return a == b; }

    // Positions the cursor on the key and returns its node, or null.
    StringHashNode* find(const String& key);
    bool contains(const String& key) { return find(key) != nullptr; }
    bool tryGet(const String& key, StringHashNode*& node);
    StringHashNode* findOrAdd(const String& key);
    StringHashNode* findOrAdd(const String& key, bool& created);
    // Frees the key's node; its objects are not freed.
    bool remove(const String& key);
    void clear(bool clearContents);
    int32_t bucketCount() const { return static_cast<int32_t>(buckets_.size()); }

protected:
    void teardown() override;

private:
    std::vector<StringHashBucket*> buckets_;
    String cursorKey_;
    StringHashBucket* cursorBucket_ = nullptr;
    StringHashNode* cursorNode_ = nullptr;
};

} // namespace zt

/*
 * Numbers texture keys through a hash table whose entries sit in one vector in order of
 * registration, so a key's number is its index there. startTextureKeyRegistry must run before any
 * lookup, because the lock itself is created there, and lookups must have ended before
 * stopTextureKeyRegistry.
 */
#include "gpu/resources/texture_keys.h"

#include <array>
#include <vector>

#include "foundation/threads/sync.h"
#include "gpu/gpu_constants.h"

namespace zt {

namespace {

struct KeyEntry {
    // 1-based index of the next entry of the bucket, 0 at the end.
    uint32_t next = 0;
    uint8_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool mipmapped = false;
};

// Links are indices rather than pointers, so they stay valid when the vector moves its storage.
struct Registry {
    std::vector<KeyEntry> entries;
    // 1-based index of each bucket's first entry, 0 for an empty bucket.
    std::array<uint32_t, textureKeyBuckets> heads{};
};

Registry* registry = nullptr;
// Render devices of different windows look keys up on their own threads.
CriticalSection* registryLock = nullptr;

} // namespace

// Kind 1 at 256 by 128 without mipmaps sums to 5 + 512 + 384 = 901 before the remainder is taken.
uint32_t textureKeyBucket(uint8_t kind, int32_t width, int32_t height, bool mipmapped) {
    const uint32_t sum =
        5u * kind + 2u * static_cast<uint32_t>(width) + 3u * static_cast<uint32_t>(height) + (mipmapped ? 1u : 0u);
    return sum % textureKeyBuckets;
}

// Search and insertion share one hold of the lock, so two threads asking for the same new key get
// the same number.
int32_t textureKeyNumber(uint8_t kind, int32_t width, int32_t height, bool mipmapped) {
    CriticalSectionGuard guard(*registryLock);
    const uint32_t bucket = textureKeyBucket(kind, width, height, mipmapped);
    for (uint32_t at = registry->heads[bucket]; at; at = registry->entries[at - 1].next) {
        const KeyEntry& e = registry->entries[at - 1];
        if (e.kind == kind && e.width == width && e.height == height && e.mipmapped == mipmapped)
            return static_cast<int32_t>(at - 1);
    }
    std::vector<KeyEntry>& entries = registry->entries;
    if (entries.size() == entries.capacity()) entries.reserve(entries.capacity() * 2);
    // The new entry goes to the front of its chain. The third key registered stores 3 as head and
    // returns 2.
    entries.push_back({registry->heads[bucket], kind, width, height, mipmapped});
    registry->heads[bucket] = static_cast<uint32_t>(entries.size());
    return static_cast<int32_t>(entries.size() - 1);
}

int32_t textureKeyCount() {
    CriticalSectionGuard guard(*registryLock);
    return static_cast<int32_t>(registry->entries.size());
}

int32_t textureKeyCapacity() {
    CriticalSectionGuard guard(*registryLock);
    return static_cast<int32_t>(registry->entries.capacity());
}

void startTextureKeyRegistry() {
    // A repeated start keeps the keys already numbered.
    if (registry) return;
    registry = new Registry;
    registry->entries.reserve(textureKeyInitialEntries);
    registryLock = new CriticalSection;
}

void stopTextureKeyRegistry() {
    delete registry;
    registry = nullptr;
    RefCountedObject::free(registryLock);
    registryLock = nullptr;
}

} // namespace zt

/*
 * Keeps found icon locations in one growing array whose entries are chained by index into hash
 * buckets. Insertion puts an entry at the head of its chain and lookup walks from there, both
 * under the same lock. The lock must be created by the start function before any other call.
 */
#include "platform/icons/icon_location_cache.h"

#include <algorithm>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/threads/sync.h"

namespace zt {

namespace {

constexpr int32_t bucketCount = 4096;
// One less than bucketCount, a power of two; the two must change together.
constexpr uint32_t bucketMask = 0xFFF;
constexpr int32_t firstCapacity = 64;

struct Cache {
    GlobalMutex lock = 0;
    std::vector<IconLocationCacheEntry> entries;
    int32_t count = 0;
    // Entry index + 1 of each bucket's newest entry; 0 for an empty bucket.
    std::vector<int32_t> buckets = std::vector<int32_t>(bucketCount, 0);
};

Cache& cache() {
    static Cache c;
    return c;
}

int32_t bucketOf(const Utf8Text& key) {
    return static_cast<int32_t>(key.hashIgnoringCase() & bucketMask);
}

} // namespace

std::optional<String> iconLocationCacheFind(const String& key) {
    const Utf8Text text = toUtf8Text(key);
    Cache& c = cache();
    GlobalMutexGuard guard(cache().lock);
    for (int32_t i = c.buckets[bucketOf(text)] - 1; i >= 0 && i < c.count; i = c.entries[i].next)
        if (c.entries[i].key.compareIgnoringCase(text) == 0) return c.entries[i].value;
    return std::nullopt;
}

void iconLocationCacheInsert(const String& key, const String& value) {
    const Utf8Text text = toUtf8Text(key);
    Cache& c = cache();
    GlobalMutexGuard guard(cache().lock);
    // The array's size is its capacity and count is the used part: 64 used entries grow it to 128.
    // Links are indexes, so they survive the move.
    if (c.count >= static_cast<int32_t>(c.entries.size())) {
        const int32_t capacity = c.entries.empty() ? firstCapacity : 2 * static_cast<int32_t>(c.entries.size());
        ZT_ASSERT(c.count < capacity, "icon location cache grown below its count");
        c.entries.resize(static_cast<std::size_t>(capacity));
    }
    const int32_t index = c.count++;
    int32_t& head = c.buckets[bucketOf(text)];
    // In an empty bucket head is 0, so next becomes -1 and ends the chain; entry 0 then sets head
    // to 1.
    c.entries[index] = {text, value, head - 1};
    head = index + 1;
}

int32_t iconLocationCacheCount() {
    GlobalMutexGuard guard(cache().lock);
    return cache().count;
}

void clearIconLocationCache() {
    Cache& c = cache();
    GlobalMutexGuard guard(cache().lock);
    c.entries.clear();
    c.entries.shrink_to_fit();
    c.count = 0;
    // Buckets must be emptied along with the entries, or old heads would point at entries added
    // later.
    std::fill(c.buckets.begin(), c.buckets.end(), 0);
}

void startIconLocationCache() {
    createGlobalMutex(cache().lock);
}

void stopIconLocationCache() {
    clearIconLocationCache();
}

} // namespace zt

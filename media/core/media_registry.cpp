/*
 * Stores media information in a growing array, with a map from each key to its slot number.
 * Registration, lookup and the usage figures run under one lock, while building a key and handing
 * out the default info touch none of the shared state. The start routine creates that lock, so it
 * has to come before the first locked call, and the stop routine, which frees it, after the last.
 */
#include "media/core/media_registry.h"

#include <vector>

#include "foundation/containers/hash_map.h"
#include "foundation/core/assert.h"
#include "foundation/text/utf16.h"
#include "foundation/threads/clock.h"
#include "foundation/threads/sync.h"
#include "media/media_texts.h"
#include "platform/files/directory_entries.h"

namespace zt {

namespace {

struct MediaRegistry {
    Mutex* lock = nullptr;
    StringIntMap indices;
    std::vector<MediaInfo> slots;
    int32_t count = 0;
};
MediaRegistry registry;

// Holds the registry's lock for a scope, also when the scope is left by an exception.
class RegistryLock {
public:
    RegistryLock() {
        ZT_ASSERT(registry.lock, "media registry used before its module started");
        registry.lock->lock();
    }
    ~RegistryLock() { registry.lock->unlock(); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

const MediaInfo zeroInfo{};

} // namespace

AnsiString mediaRegistryKey(const String& name) {
    namespace t = mediaTexts;
    DirectoryEntry entry;
    const SystemTime time = findDirectoryEntry(name, entry) ? entry.lastWrite : SystemTime{};
    return utf16ToUtf8(name + t::registryKeySeparator +
                       formatDateAndTime(time, t::registryDatePattern, timeHours | timeMinutes | timeSeconds));
}

void registerMediaName(const AnsiString& key, const MediaInfo& info) {
    RegistryLock guard;
    MediaRegistry& r = registry;
    if (r.indices.indexOf(key) >= 0) return;
    const auto length = static_cast<int32_t>(r.slots.size());
    // slots.size() is the capacity and count the part in use: with 8 of 8 slots taken, the array
    // grows to 16 before the new entry goes in.
    if (r.count >= length) {
        const int32_t grown = length == 0 ? mediaTexts::registryFirstCapacity : length * 2;
        ZT_ASSERT(grown > r.count, "media registry cannot grow");
        r.slots.resize(static_cast<std::size_t>(grown));
    }
    // The old count is the new slot's number: at count 3 the key maps to 3, slot 3 is filled and
    // count becomes 4.
    r.indices.set(key, r.count);
    r.slots[static_cast<std::size_t>(r.count)] = info;
    ++r.count;
}

std::optional<MediaInfo> registeredMediaInfo(const AnsiString& key) {
    RegistryLock guard;
    const int32_t index = registry.indices.get(key, -1);
    if (index < 0) return std::nullopt;
    // The copy is made while the guard still holds the lock, so a later resize cannot disturb the
    // caller's result.
    return registry.slots[static_cast<std::size_t>(index)];
}

MediaRegistryUsage mediaRegistryUsage() {
    RegistryLock guard;
    return {registry.count, static_cast<int32_t>(registry.slots.size())};
}

const MediaInfo& defaultMediaInfo() {
    return zeroInfo;
}

void startMediaRegistryModule() {
    registry.lock = new Mutex;
}

void stopMediaRegistryModule() {
    RefCountedObject::free(registry.lock);
    registry.lock = nullptr;
    registry.indices.reset();
    std::vector<MediaInfo>().swap(registry.slots);
    registry.count = 0;
}

} // namespace zt

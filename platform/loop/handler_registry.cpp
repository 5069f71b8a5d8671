/*
 * Keeps handlers in hash buckets, each chain newest first. A dispatch recurses along the chain
 * under the lock, takes a reference to each matching entry, leaves the lock at the deepest level
 * and calls the handlers as the recursion unwinds, so the oldest runs first. Removal unlinks and
 * marks an entry under the lock but frees it outside, so a dispatch already under way can finish
 * with its own references and skip what was removed. Ids come from a counter unless released ones
 * wait for reuse.
 */
#include "platform/loop/handler_registry.h"

#include <algorithm>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"

namespace zt {

namespace {

constexpr int32_t maxBuckets = 4096;
constexpr std::size_t releasedIdsInitialCapacity = 8;

} // namespace

// The clamp also keeps the modulus of the bucket lookups from being zero.
HandlerRegistry::HandlerRegistry(int32_t bucketCount, uint32_t firstId)
    : bucketCount_(std::clamp(bucketCount, 1, maxBuckets))
    , idCounter_(makeRef<AtomicCounter>(static_cast<int32_t>(firstId))) {
    releasedIds_.reserve(releasedIdsInitialCapacity);
}

uint32_t HandlerRegistry::subscribe(HandlerCallback callback) {
    uint32_t id = newId();
    addHandler(id, callback);
    return id;
}

uint32_t HandlerRegistry::newId() {
    {
        Guard guard(*lock_);
        if (!releasedIds_.empty()) {
            uint32_t id = releasedIds_.back();
            releasedIds_.pop_back();
            return id;
        }
    }
    // The counter starts at firstId and yields its raised value: with firstId 100 it gives 101,
    // and the first fresh id is 100.
    return static_cast<uint32_t>(idCounter_->increment() - 1);
}

// Release an id once, and after its handlers are gone: duplicates are not looked for, so a second
// release would hand the same id to two callers.
void HandlerRegistry::releaseId(uint32_t id) {
    Guard guard(*lock_);
    releasedIds_.push_back(id);
}

HandlerEntry* HandlerRegistry::bucketHead(uint32_t id) {
    std::size_t index = id % static_cast<uint32_t>(bucketCount_);
    return index < buckets_.size() ? buckets_[index] : nullptr;
}

// The array grows only as far as needed: with 16 buckets, id 35 gives index 3 and a length of 4.
// Emptying the last slot drops that slot alone; empty ones below it stay.
void HandlerRegistry::setBucketHead(uint32_t id, HandlerEntry* entry) {
    std::size_t index = id % static_cast<uint32_t>(bucketCount_);
    if (index >= buckets_.size()) {
        if (!entry) return;
        buckets_.resize(index + 1, nullptr);
    }
    buckets_[index] = entry;
    if (!entry && index + 1 == buckets_.size()) buckets_.pop_back();
}

std::size_t HandlerRegistry::bucketArrayLength() {
    Guard guard(*lock_);
    return buckets_.size();
}

void HandlerRegistry::addHandler(uint32_t id, HandlerCallback callback) {
    ZT_ASSERT(callback.function != nullptr, "handler without a function");
    auto* entry = new HandlerEntry;
    entry->id = id;
    entry->callback = callback;
    Guard guard(*lock_);
    entry->next = bucketHead(id);
    setBucketHead(id, entry);
}

void HandlerRegistry::removeHandler(uint32_t id, HandlerCallback callback) {
    HandlerEntry* found = nullptr;
    {
        Guard guard(*lock_);
        HandlerEntry* previous = nullptr;
        for (HandlerEntry* e = bucketHead(id); e; previous = e, e = e->next)
            if (e->id == id && e->callback == callback) {
                found = e;
                break;
            }
        if (!found) return;
        if (previous)
            previous->next = found->next;
        else
            setBucketHead(id, found->next);
        found->removed = true;
    }
    found->free();
}

void HandlerRegistry::dispatch(RefCountedObject* sender, uint32_t id, RefCountedObject* payload) {
    Guard guard(*lock_);
    invokeChain(bucketHead(id), sender, id, payload, guard);
}

void HandlerRegistry::invokeChain(HandlerEntry* first, RefCountedObject* sender, uint32_t id, RefCountedObject* payload,
                                  Guard& guard) {
    HandlerEntry* entry = first;
    while (entry && entry->id != id) entry = entry->next;
    if (!entry) {
        guard.unlock();
        return;
    }
    // Taken while the lock is still held. Once the deepest level unlocks, another thread may
    // unlink the entry and give up the registry's reference.
    Ref<HandlerEntry> hold = Ref<HandlerEntry>::share(entry);
    if (entry->next)
        invokeChain(entry->next, sender, id, payload, guard);
    else
        guard.unlock();
    if (!entry->removed) entry->callback.function(entry->callback.data, sender, id, payload);
}

void HandlerRegistry::clear() {
    std::vector<HandlerEntry*> entries;
    {
        Guard guard(*lock_);
        for (HandlerEntry* head : buckets_)
            for (HandlerEntry* e = head; e; e = e->next) {
                // A dispatch that already holds the entry sees the mark and skips the call.
                e->removed = true;
                entries.push_back(e);
            }
        buckets_.clear();
    }
    for (HandlerEntry* e : entries) e->free();
}

void HandlerRegistry::teardown() {
    clear();
    RefCountedObject::teardown();
}

} // namespace zt

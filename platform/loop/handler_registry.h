#pragma once
// Message ids mapped to chains of handlers. Thread-safe; the lock is never held while a handler
// runs, so a handler may add or remove handlers, dispatch again or post.
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/threads/sync.h"

namespace zt {

struct HandlerCallback {
    void (*function)(void* data, RefCountedObject* sender, uint32_t id, RefCountedObject* payload) = nullptr;
    void* data = nullptr;
    bool operator==(const HandlerCallback&) const = default;
};

class HandlerEntry : public RefCountedObject {
public:
    HandlerEntry* next = nullptr;
    uint32_t id = 0;
    HandlerCallback callback;
    // Set when the registry lets go of the entry. A dispatch on another thread may still hold
    // it, and must not call it then.
    std::atomic<bool> removed{false};
};

class HandlerRegistry : public RefCountedObject {
public:
    // The bucket count is clamped to 1..4096; fresh ids start at firstId.
    HandlerRegistry(int32_t bucketCount, uint32_t firstId);

    uint32_t subscribe(HandlerCallback callback);
    // The most recently released id, or a fresh one.
    virtual uint32_t newId();
    virtual void addHandler(uint32_t id, HandlerCallback callback);
    // Removes the newest entry of the id with this callback; an unknown one is ignored.
    virtual void removeHandler(uint32_t id, HandlerCallback callback);
    // Calls the id's handlers, oldest first. An exception of a handler reaches the caller and
    // the handlers after it are not called.
    virtual void dispatch(RefCountedObject* sender, uint32_t id, RefCountedObject* payload);
    virtual void clear();
    virtual void releaseId(uint32_t id);

    int32_t bucketCount() const { return bucketCount_; }
    std::size_t bucketArrayLength();

protected:
    // Holds the registry's lock from its making until unlock or its end.
    class Guard {
    public:
        explicit Guard(CriticalSection& section)
            : section_(section) {
            section_.enter();
        }
        ~Guard() {
            if (held_) section_.leave();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        void unlock() {
            held_ = false;
            section_.leave();
        }

    private:
        CriticalSection& section_;
        bool held_ = true;
    };
    // Holds every entry of the id from first on and calls them on the way back, after the
    // deepest level has left the lock.
    virtual void invokeChain(HandlerEntry* first, RefCountedObject* sender, uint32_t id, RefCountedObject* payload,
                             Guard& guard);
    virtual HandlerEntry* bucketHead(uint32_t id);
    virtual void setBucketHead(uint32_t id, HandlerEntry* entry);
    void teardown() override;

private:
    std::vector<HandlerEntry*> buckets_;
    Ref<CriticalSection> lock_ = makeRef<CriticalSection>();
    int32_t bucketCount_;
    Ref<AtomicCounter> idCounter_;
    std::vector<uint32_t> releasedIds_;
};

} // namespace zt

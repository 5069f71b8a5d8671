#pragma once
// The root of the class tree: a reference count shared by every holder, flags that make broken
// ownership visible, membership in the process-wide live-object list (which the leak report
// walks, foundation/core/leak_report.h) and an embedded IUnknown-shaped interface.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/core/guid.h"

namespace zt {

constexpr Guid iidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr int32_t S_OK = 0;
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002);

class RefCountedObject;

// The embedded COM-shaped interface: a pointer to a table of QueryInterface, AddRef and Release.
struct UnknownInterface {
    struct Table {
        int32_t (*queryInterface)(UnknownInterface* self, const Guid& iid, void** out);
        uint32_t (*addRef)(UnknownInterface* self);
        uint32_t (*release)(UnknownInterface* self);
    };
    const Table* table;
    RefCountedObject* owner;
};

class RefCountedObject {
public:
    enum Flag : uint8_t { flagConstructed = 1, flagAdopted = 2, flagTeardownReached = 4 };

    RefCountedObject();
    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;

    // Null-safe: increments the count and returns the new count (0 for null).
    static int32_t addRef(RefCountedObject* object);
    int32_t addRef() { return addRef(this); }
    // Increments the count only while it is above 0, for registries that other threads walk
    // while a holder may drop the last reference; false for null or an object being freed.
    static bool addRefUnlessFreed(RefCountedObject* object);
    // Drops one reference; the last one frees the object. Returns the decremented count (0 when freed).
    int32_t release();
    // What every holder calls to give up its reference: the last one runs teardown once and
    // releases the memory. Freeing an adopted object more often than it was referenced asserts.
    void free();
    // Null-safe form of free().
    static void free(RefCountedObject* object) {
        if (object) object->free();
    }
    // Called by checked containers when they take the object.
    void markAdopted();

    int32_t referenceCount() const { return count_.load(std::memory_order_relaxed); }
    uint8_t flags() const { return flags_; }
    // The class name without namespace, as the leak report and assertion messages show it.
    std::string className() const;
    // Bytes allocated for the instance (0 for an object not made with new).
    std::size_t instanceSize() const { return instanceSize_; }

    virtual int32_t queryInterface(const Guid& iid, void** out);
    UnknownInterface* unknownInterface() { return &unknown_; }
    static RefCountedObject* fromUnknownInterface(UnknownInterface* unknown);

    // The live-object list, oldest first.
    RefCountedObject* olderObject() const { return older_; }
    RefCountedObject* newerObject() const { return newer_; }
    static RefCountedObject* oldestLiveObject();
    static RefCountedObject* newestLiveObject();

    // Instances are allocated zero-filled; debug builds poison the memory of a freed instance.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

protected:
    virtual ~RefCountedObject();
    // For classes with an allocator of their own: what operator new does to fresh memory (zero it,
    // note its size for the constructor) and what operator delete does before giving it back.
    static void* prepareInstance(void* memory, std::size_t size);
    static void retireInstance(void* memory, std::size_t size);
    // Every override frees its own members and calls the inherited teardown last, so that the
    // chain reaches the base, which records that it did.
    virtual void teardown();
    // The last step of the last free, after teardown: releases the instance's memory. An override
    // may keep the memory for later (a layout node's outlives the update that let go of it) and
    // call this one when the time comes. Does nothing while the count is not 0.
    virtual void freeInstance();

private:
    friend void trackLiveObject(RefCountedObject*);
    friend void untrackLiveObject(RefCountedObject*);

    std::atomic<int32_t> count_{1};
    uint8_t flags_ = 0;
    RefCountedObject* older_ = nullptr;
    RefCountedObject* newer_ = nullptr;
    UnknownInterface unknown_;
    std::size_t instanceSize_ = 0;
};

void trackLiveObject(RefCountedObject* object);
void untrackLiveObject(RefCountedObject* object);

} // namespace zt

/*
 * Carries a counted object from zeroed memory to its deletion. operator new leaves the address and
 * size for the constructor, which enters the object in a list of live ones linked through the
 * objects themselves. Whichever release() or free() takes the count to zero runs teardown() and
 * then deletes the object, whose base destructor takes it off the list. Flags set on the way let
 * free() detect an object that was not constructed or whose teardown stopped short.
 */
#include "foundation/core/ref_counted_object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <typeinfo>

#include "foundation/core/assert.h"

namespace zt {

namespace {

struct LiveObjectList {
    std::mutex lock;
    RefCountedObject* oldest = nullptr;
    RefCountedObject* newest = nullptr;
};

// A function-local static exists from its first use, so even objects made during static
// initialisation find the list ready.
LiveObjectList& liveObjects() {
    static LiveObjectList list;
    return list;
}

// operator new records the size here so that the constructor running right after it can keep it.
thread_local void* pendingInstance = nullptr;
// Both are per thread, so objects made at the same time on two threads cannot take each other's
// size.
thread_local std::size_t pendingSize = 0;

// These three plain functions fill the interface's table. Each gets back to the object through the
// owner pointer that the constructor stored.
int32_t unknownQueryInterface(UnknownInterface* self, const Guid& iid, void** out) {
    return RefCountedObject::fromUnknownInterface(self)->queryInterface(iid, out);
}
uint32_t unknownAddRef(UnknownInterface* self) {
    return static_cast<uint32_t>(RefCountedObject::fromUnknownInterface(self)->addRef());
}
uint32_t unknownRelease(UnknownInterface* self) {
    return static_cast<uint32_t>(RefCountedObject::fromUnknownInterface(self)->release());
}
constexpr UnknownInterface::Table unknownTable{unknownQueryInterface, unknownAddRef, unknownRelease};

} // namespace

void* RefCountedObject::operator new(std::size_t size) {
    return prepareInstance(::operator new(size), size);
}

void RefCountedObject::operator delete(void* memory, std::size_t size) {
    // The destructor has finished by now, so overwriting the memory cannot disturb it.
    retireInstance(memory, size);
    ::operator delete(memory, size);
}

void* RefCountedObject::prepareInstance(void* memory, std::size_t size) {
    std::memset(memory, 0, size);
    pendingInstance = memory;
    pendingSize = size;
    return memory;
}

void RefCountedObject::retireInstance([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size) {
#ifndef NDEBUG
    // A stale pointer used after the last free then reads an unmistakable pattern.
    std::memset(memory, 0xDD, size);
#endif
}

RefCountedObject::RefCountedObject() {
    unknown_.table = &unknownTable;
    unknown_.owner = this;
    // An object that did not come from operator new does not match and gets no size here. Clearing
    // the address keeps a later object at the same place from taking an old size.
    if (pendingInstance == static_cast<void*>(this)) {
        instanceSize_ = pendingSize;
        pendingInstance = nullptr;
    }
    trackLiveObject(this);
    flags_ |= flagConstructed;
}

RefCountedObject::~RefCountedObject() {
    untrackLiveObject(this);
}

// An override must call its base version so that the chain ends here; free() reports an object
// whose flag is still unset.
void RefCountedObject::teardown() {
    flags_ |= flagTeardownReached;
}

int32_t RefCountedObject::addRef(RefCountedObject* object) {
    if (!object) return 0;
    // fetch_add returns the count before the addition, hence the + 1. Relaxed order is enough
    // because the caller already relies on a live object.
    return object->count_.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Unlike addRef(), this does not raise a count that has reached 0. A failed exchange reloads n
// with the current count, and the loop tests it again before retrying. The memory itself must stay
// valid during the call.
bool RefCountedObject::addRefUnlessFreed(RefCountedObject* object) {
    if (!object) return false;
    int32_t n = object->count_.load(std::memory_order_relaxed);
    while (n > 0)
        if (object->count_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    return false;
}

int32_t RefCountedObject::release() {
    int32_t n = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) {
        // Give the last reference back so that free() sees it go.
        count_.store(1, std::memory_order_relaxed);
        free();
    }
    // n is a local because the object may be gone after free(); no field may be read here.
    return n;
}

void RefCountedObject::free() {
    int32_t n = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n > 0) return;
    if (n < 0) {
        ZT_ASSERT(!(flags_ & flagAdopted), "object of class " + className() + " freed more often than referenced");
        return;
    }
    try {
        teardown();
    } catch (...) {
        // The name is taken while the object still exists, and the object is deleted before the
        // failure is raised, so its memory is returned even if that leaves the function.
        std::string name = className();
        delete this;
        ZT_FAIL("exception escaped the teardown of class " + name);
    }
    const char* problem = nullptr;
    if (!(flags_ & flagConstructed))
        problem = "was never constructed";
    else if (!(flags_ & flagTeardownReached))
        problem = "has a teardown that does not reach the base";
    if (problem) {
        std::string name = className();
        delete this;
        ZT_FAIL("object of class " + name + " " + problem);
    }
    freeInstance();
}

void RefCountedObject::freeInstance() {
    // A reference added during teardown() and still held makes the count non-zero, and the object
    // then stays until that one goes too.
    if (count_.load(std::memory_order_acquire) != 0) return;
    delete this;
}

void RefCountedObject::markAdopted() {
    ZT_ASSERT(count_.load(std::memory_order_relaxed) > 0, "container adopts a dead object of class " + className());
    // From here on free() reports one free too many for this object; without the flag it just
    // returns.
    flags_ |= flagAdopted;
}

std::string RefCountedObject::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it goes back through std::free, which
    // accepts null.
    std::free(demangled);
    // Searching backwards from the first '<' skips any "::" inside template arguments:
    // zt::List<zt::Item> becomes List<zt::Item>. Without a '<' the whole name is searched.
    auto colon = name.rfind("::", name.find('<'));
    if (colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

// A successful query adds a reference that the caller must release; an unknown iid clears *out and
// leaves the count alone.
int32_t RefCountedObject::queryInterface(const Guid& iid, void** out) {
    if (iid == iidUnknown) {
        addRef();
        *out = &unknown_;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

RefCountedObject* RefCountedObject::fromUnknownInterface(UnknownInterface* unknown) {
    return unknown->owner;
}

// The lock covers only reading the pointer, so the result stays usable only as long as nothing
// frees that object.
RefCountedObject* RefCountedObject::oldestLiveObject() {
    std::lock_guard guard(liveObjects().lock);
    return liveObjects().oldest;
}

RefCountedObject* RefCountedObject::newestLiveObject() {
    std::lock_guard guard(liveObjects().lock);
    return liveObjects().newest;
}

// Appends at the newest end, so the list keeps the order of construction. After A, adding B sets
// B.older_ to A and A.newer_ to B.
void trackLiveObject(RefCountedObject* object) {
    auto& list = liveObjects();
    std::lock_guard guard(list.lock);
    if (list.newest) {
        object->older_ = list.newest;
        list.newest->newer_ = object;
    } else {
        ZT_ASSERT(!list.oldest, "live-object list is inconsistent");
        list.oldest = object;
        object->older_ = nullptr;
    }
    list.newest = object;
    object->newer_ = nullptr;
}

// At each end either the list's pointer or a neighbour's link is moved past the object. Taking B
// out of A, B, C joins A and C; taking out the only object leaves both ends null.
void untrackLiveObject(RefCountedObject* object) {
    auto& list = liveObjects();
    std::lock_guard guard(list.lock);
    if (list.oldest == object) {
        list.oldest = object->newer_;
    } else {
        ZT_ASSERT(object->older_, "live-object list broken at an object of class " + object->className());
        object->older_->newer_ = object->newer_;
    }
    if (list.newest == object) {
        list.newest = object->older_;
    } else {
        ZT_ASSERT(object->newer_, "live-object list broken at an object of class " + object->className());
        object->newer_->older_ = object->older_;
    }
    object->older_ = object->newer_ = nullptr;
    ZT_ASSERT((list.oldest == nullptr) == (list.newest == nullptr), "live-object list is inconsistent");
}

} // namespace zt

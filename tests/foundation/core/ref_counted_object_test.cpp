/*
 * Follows counted objects from creation to their last free: reference counts, flags, the global
 * list of live objects, teardown and the release of memory. Small subclasses count teardowns,
 * break the teardown contract or hold back their memory, so each stage can be seen by itself. The
 * tests read the newest end of the live list, so they free what they create before they end.
 */
#include "foundation/core/ref_counted_object.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Shared by the tests, so each one that checks it resets it first.
int teardowns = 0;

class Counted : public RefCountedObject {
protected:
    void teardown() override {
        ++teardowns;
        // An override has to reach the base teardown; free treats an object that did not as
        // broken.
        RefCountedObject::teardown();
    }
};

class BrokenTeardown : public RefCountedObject {
protected:
    // Never calls the base, which free must report as an assertion.
    void teardown() override {}
};

class ThrowingTeardown : public RefCountedObject {
protected:
    void teardown() override { throw std::runtime_error("boom"); }
};

// Keeps its memory after the last free until releaseMemory, as layout nodes do.
class DeferredMemory : public RefCountedObject {
public:
    // Readable after the last free only because freeInstance keeps the memory allocated.
    bool memoryHeld = false;
    // The flag is written first, because the base step ends the object's life.
    void releaseMemory() {
        memoryHeld = false;
        RefCountedObject::freeInstance();
    }
    // Opens the protected base step to the test, bypassing the override.
    void freeInstanceEarly() { RefCountedObject::freeInstance(); }

protected:
    void teardown() override {
        ++teardowns;
        RefCountedObject::teardown();
    }
    // Runs in place of the base step once the last reference is gone, so the object is torn down
    // but not yet released.
    void freeInstance() override { memoryHeld = true; }
};

TEST(RefCountedObject, NewObjectIsCountedFlaggedAndNewest) {
    auto* o = new Counted;
    EXPECT_EQ(o->referenceCount(), 1);
    EXPECT_TRUE(o->flags() & RefCountedObject::flagConstructed);
    // Set only during teardown, so a living object must not show it.
    EXPECT_FALSE(o->flags() & RefCountedObject::flagTeardownReached);
    EXPECT_EQ(RefCountedObject::newestLiveObject(), o);
    EXPECT_EQ(o->instanceSize(), sizeof(Counted));
    EXPECT_EQ(o->className(), "Counted");
    o->free();
}

TEST(RefCountedObject, SharedObjectSurvivesUntilLastFree) {
    teardowns = 0;
    auto* o = new Counted;
    EXPECT_EQ(o->addRef(), 2);
    o->free();
    EXPECT_EQ(teardowns, 0);
    EXPECT_EQ(RefCountedObject::newestLiveObject(), o);
    o->free();
    EXPECT_EQ(teardowns, 1);
    EXPECT_NE(RefCountedObject::newestLiveObject(), o);
}

TEST(RefCountedObject, ReleaseReturnsDecrementedCount) {
    teardowns = 0;
    auto* o = new Counted;
    o->addRef();
    o->addRef();
    // The count starts at 1 and two addRef calls make it 3, so the releases return 2, 1 and 0, and
    // only the last one tears down.
    EXPECT_EQ(o->release(), 2);
    EXPECT_EQ(o->release(), 1);
    EXPECT_EQ(teardowns, 0);
    EXPECT_EQ(o->release(), 0);
    EXPECT_EQ(teardowns, 1);
    // The static form accepts null and reports 0.
    EXPECT_EQ(RefCountedObject::addRef(nullptr), 0);
}

TEST(RefCountedObject, AnOverriddenFreeInstanceDefersTheMemory) {
    teardowns = 0;
    auto* o = new DeferredMemory;
    o->addRef();
    // While references remain, the base step refuses to release the memory.
    o->freeInstanceEarly();
    EXPECT_EQ(RefCountedObject::newestLiveObject(), o);
    o->free();
    EXPECT_FALSE(o->memoryHeld);
    o->free();
    EXPECT_EQ(teardowns, 1);
    EXPECT_TRUE(o->memoryHeld);
    EXPECT_EQ(o->referenceCount(), 0);
    EXPECT_EQ(RefCountedObject::newestLiveObject(), o); // still on the live list
    o->releaseMemory();
    EXPECT_NE(RefCountedObject::newestLiveObject(), o);
    // Releasing the memory later must not run teardown a second time.
    EXPECT_EQ(teardowns, 1);
}

TEST(RefCountedObject, AddRefUnlessFreedRefusesAnObjectWhoseLastReferenceWent) {
    auto* o = new DeferredMemory;
    EXPECT_TRUE(RefCountedObject::addRefUnlessFreed(o));
    EXPECT_EQ(o->referenceCount(), 2);
    o->free();
    o->free();
    // Torn down, its memory still held: a registry walker must not bring it back.
    EXPECT_FALSE(RefCountedObject::addRefUnlessFreed(o));
    EXPECT_EQ(o->referenceCount(), 0);
    EXPECT_FALSE(RefCountedObject::addRefUnlessFreed(nullptr));
    // Without this the object would remain on the live list and be found by later tests.
    o->releaseMemory();
}

TEST(RefCountedObject, BrokenOwnershipIsAnAssertionNamingTheClass) {
    EXPECT_ASSERTION((new BrokenTeardown)->free(), "BrokenTeardown");
    // An exception leaving teardown also surfaces as an assertion, not as the original
    // runtime_error.
    EXPECT_ASSERTION((new ThrowingTeardown)->free(), "ThrowingTeardown");
}

// Freeing more often than referenced, and adopting a dead object, can only be reached through a
// stale pointer; the sanitizer build catches those as use-after-free, since freed objects are gone.
TEST(RefCountedObject, MarkAdoptedSetsTheFlag) {
    auto* o = new Counted;
    o->markAdopted();
    EXPECT_TRUE(o->flags() & RefCountedObject::flagAdopted);
    o->free();
}

TEST(RefCountedObject, LiveListStaysConsistentWhenFreedInAnyOrder) {
    auto* a = new Counted;
    auto* b = new Counted;
    auto* c = new Counted;
    EXPECT_EQ(b->olderObject(), a);
    EXPECT_EQ(b->newerObject(), c);
    // Takes out the middle object first, so its two neighbours must be linked to each other;
    // freeing c then makes a the newest.
    b->free();
    EXPECT_EQ(a->newerObject(), c);
    EXPECT_EQ(c->olderObject(), a);
    c->free();
    EXPECT_EQ(RefCountedObject::newestLiveObject(), a);
    EXPECT_EQ(a->newerObject(), nullptr);
    a->free();
}

TEST(RefCountedObject, QueryInterfaceAnswersUnknownOnly) {
    auto* o = new Counted;
    void* out = nullptr;
    EXPECT_EQ(o->queryInterface(iidUnknown, &out), S_OK);
    EXPECT_EQ(out, o->unknownInterface());
    // A successful query adds a reference, which the caller has to release.
    EXPECT_EQ(o->referenceCount(), 2);
    auto* unknown = static_cast<UnknownInterface*>(out);
    // Releases through the interface's own function table, which returns the remaining count.
    EXPECT_EQ(unknown->table->release(unknown), 1u);
    Guid other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(o->queryInterface(other, &out), E_NOINTERFACE);
    // A refused query clears the output, which still held the earlier interface pointer.
    EXPECT_EQ(out, nullptr);
    o->free();
}

TEST(RefCountedObject, RefHandleHoldsOneReference) {
    teardowns = 0;
    {
        auto r = makeRef<Counted>();
        // The copy takes a second reference. Both handles end with the block, yet teardown runs
        // once.
        Ref<Counted> copy = r;
        EXPECT_EQ(r->referenceCount(), 2);
    }
    EXPECT_EQ(teardowns, 1);
}

} // namespace
} // namespace zt

/*
 * Checks how a dispatcher calls its connected handlers and what happens when connections change
 * while it does so. Handlers append their names to a shared log, so one string such as "CBA" shows
 * who was called and in which order. Actions run inside a handler to disconnect, connect, emit
 * again, throw or release the dispatcher in the middle of a walk. Other tests look at the
 * dispatcher's entry table, its change notifications and each handler's chain of connections.
 */
#include "foundation/threads/signals.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Appends its name to a shared log when called, then runs an optional action.
class Recorder : public SignalHandler {
public:
    // The log is kept by reference, so the string must outlive the handler.
    Recorder(std::string name, std::string& log)
        : name_(std::move(name))
        , log_(log) {}
    void onSignal(RefCountedObject* owner, int32_t tag, void* data) override {
        lastOwner = owner;
        lastTag = tag;
        lastData = data;
        // The name is logged before the action runs, so whatever a nested emission logs comes
        // after it.
        log_ += name_;
        if (action) action();
    }
    std::function<void()> action;
    RefCountedObject* lastOwner = nullptr;
    int32_t lastTag = -1;
    void* lastData = nullptr;

private:
    std::string name_;
    std::string& log_;
};

class Owner : public RefCountedObject {};

// Counts calls of the changed() hook, which lets tests tell one notification per connection from
// one per operation.
class CountingDispatcher : public SignalDispatcher {
public:
    using SignalDispatcher::SignalDispatcher;
    int changes = 0;

protected:
    void changed() override { ++changes; }
};

// A dispatcher with its owner and four recording handlers.
struct Signals {
    Ref<Owner> owner = makeRef<Owner>();
    // The order of these members matters: the dispatcher is built from owner and the recorders
    // from log, so both must be declared first. Destruction runs the other way, so the recorders
    // go while the dispatcher and the log still exist. The 16 is the number of buckets that ids
    // are spread over.
    Ref<CountingDispatcher> dispatcher = makeRef<CountingDispatcher>(owner.get(), 16);
    std::string log;
    Ref<Recorder> a = makeRef<Recorder>("A", log);
    Ref<Recorder> b = makeRef<Recorder>("B", log);
    Ref<Recorder> c = makeRef<Recorder>("C", log);
    Ref<Recorder> d = makeRef<Recorder>("D", log);

    // Clears the log first, so the result holds the calls of this one emission only.
    std::string emitted(int32_t id) {
        log.clear();
        dispatcher->emit(id, nullptr);
        return log;
    }
    // Connects A first and C last; as the newest is called first, an undisturbed emission logs
    // "CBA".
    void connectABC(int32_t id) {
        for (Recorder* r : {a.get(), b.get(), c.get()}) dispatcher->connect(id, r);
    }
};

struct SignalsTest : ::testing::Test, Signals {};

TEST_F(SignalsTest, HandlersAreCalledNewestFirstWithOwnerTagAndData) {
    connectABC(5);
    dispatcher->connectTagged(6, 77, d.get());
    EXPECT_EQ(emitted(5), "CBA");
    int payload = 0;
    EXPECT_TRUE(dispatcher->emit(6, &payload));
    EXPECT_EQ(d->lastOwner, owner.get());
    EXPECT_EQ(d->lastTag, 77);
    EXPECT_EQ(d->lastData, &payload);
    // A plain connect passes the id itself as the tag.
    EXPECT_EQ(a->lastTag, 5);
    // Three connections from connectABC and the tagged one, each notified once; emitting is not a
    // change.
    EXPECT_EQ(dispatcher->changes, 4);
}

TEST_F(SignalsTest, IdsSharingABucketStayApart) {
    dispatcher->connect(3, a.get());
    // With 16 buckets, 19 falls into the same one as 3, since 19 - 16 = 3.
    dispatcher->connect(19, b.get());
    EXPECT_EQ(emitted(3), "A");
    EXPECT_EQ(emitted(19), "B");
    log.clear();
    // 35 also falls into bucket 3, where connections exist but none has this id; bucket 4 is
    // empty. Both must report that nobody was called.
    EXPECT_FALSE(dispatcher->emit(35, nullptr));
    EXPECT_FALSE(dispatcher->emit(4, nullptr));
    EXPECT_EQ(log, "");
}

// Each row emits twice: the first string shows what the running walk does with the change, the
// second what is connected afterwards. A removed handler that has not had its turn is skipped, and
// a new one waits for the next emission, because it goes in front of the walk.
TEST_F(SignalsTest, ChangesDuringAnEmission) {
    struct Case {
        const char* what;
        std::function<void(Signals&)> arrange;
        const char* first;
        const char* second;
    } cases[] = {
        {"C removes itself", [](Signals& t) { t.c->action = [&t] { t.dispatcher->disconnect(5, t.c.get()); }; }, "CBA",
         "BA"},
        {"B removes itself", [](Signals& t) { t.b->action = [&t] { t.dispatcher->disconnect(5, t.b.get()); }; }, "CBA",
         "CA"},
        {"C removes B", [](Signals& t) { t.c->action = [&t] { t.dispatcher->disconnect(5, t.b.get()); }; }, "CA", "CA"},
        {"C removes A", [](Signals& t) { t.c->action = [&t] { t.dispatcher->disconnect(5, t.a.get()); }; }, "CB", "CB"},
        {"B connects D",
         [](Signals& t) {
             // Connects D only once; otherwise the second emission would add it again.
             t.b->action = [&t] {
                 t.dispatcher->connect(5, t.d.get());
                 t.b->action = nullptr;
             };
         },
         "CBA", "DCBA"},
        {"C removes B and connects D into its entry",
         [](Signals& t) {
             // D takes over the entry that B has just freed, which is where the walk would have
             // gone next. The walk must go on to A and not call D from there.
             t.c->action = [&t] {
                 t.dispatcher->disconnect(5, t.b.get());
                 t.dispatcher->connect(5, t.d.get());
                 t.c->action = nullptr;
             };
         },
         "CA", "DCA"},
    };
    for (const Case& test : cases) {
        // A new set for each row, apart from the fixture's own, so that no connection or action
        // carries over to the next.
        Signals t;
        t.connectABC(5);
        test.arrange(t);
        EXPECT_EQ(t.emitted(5), test.first) << test.what;
        EXPECT_EQ(t.emitted(5), test.second) << test.what;
    }
}

TEST_F(SignalsTest, NestedEmissionsGiveTheOuterPlaceBack) {
    connectABC(5);
    dispatcher->connect(7, d.get());
    // C emits 5 again once: the inner walk is CBA, then the outer goes on with B and A.
    bool nested = false;
    c->action = [&] {
        // Without this guard C would emit again from every inner call and never stop.
        if (nested) return;
        nested = true;
        dispatcher->emit(5, nullptr);
    };
    // C logs itself and emits, the inner walk adds CBA, and the outer one resumes with BA.
    EXPECT_EQ(emitted(5), "CCBABA");

    // The inner emission removes the outer's next connection: the outer one ends.
    c->action = [&] { dispatcher->emit(7, nullptr); };
    d->action = [&] { dispatcher->disconnect(5, b.get()); };
    // A is still connected but is not called: the outer walk has lost its place and ends instead
    // of searching for the next one.
    EXPECT_EQ(emitted(5), "CD");
}

TEST_F(SignalsTest, NestedEmissionDoesNotResumeAtAConnectionMadeInsideIt) {
    connectABC(5);
    dispatcher->connect(7, d.get());
    // While C runs, an emission of 7 drops B (the outer's next) and connects a new handler to
    // 5, which takes B's freed entry. The outer emission must not resume there.
    Ref<Recorder> e = makeRef<Recorder>("E", log);
    c->action = [&] {
        c->action = nullptr;
        dispatcher->emit(7, nullptr);
    };
    d->action = [&] {
        d->action = nullptr;
        dispatcher->disconnect(5, b.get());
        dispatcher->connect(5, e.get());
    };
    EXPECT_EQ(emitted(5), "CD");
    // The connections are intact after the cut-off walk: E is newest, B is gone and A is reached
    // again.
    EXPECT_EQ(emitted(5), "ECA");
}

TEST_F(SignalsTest, AHandlerTornDownLeavesEveryDispatcher) {
    Ref<SignalDispatcher> other = makeRef<SignalDispatcher>(owner.get(), 16);
    dispatcher->connect(1, a.get());
    dispatcher->connect(2, a.get());
    other->connect(1, a.get());
    other->connect(1, b.get());
    const int before = dispatcher->changes;
    // This drops the last reference, so connections do not keep a handler alive. Its teardown
    // removes them one by one, which gives two notifications here, one for each id.
    a.reset();
    EXPECT_EQ(dispatcher->changes, before + 2);
    EXPECT_FALSE(dispatcher->emit(1, nullptr));
    EXPECT_FALSE(dispatcher->emit(2, nullptr));
    log.clear();
    EXPECT_TRUE(other->emit(1, nullptr));
    EXPECT_EQ(log, "B");
}

TEST_F(SignalsTest, DisconnectingAHandlerNotifiesOnce) {
    Ref<SignalDispatcher> other = makeRef<SignalDispatcher>(owner.get(), 16);
    dispatcher->connectMany(std::initializer_list<int32_t>{1, 2, 17}, a.get());
    other->connect(1, a.get());
    dispatcher->connect(1, b.get());
    // Taken after all the connecting, so the difference counts only the disconnecting.
    const int before = dispatcher->changes;
    // Removes all three ids in one operation, hence a single notification. Ids 1 and 17 share a
    // bucket, and B's connection to id 1 there must survive.
    EXPECT_TRUE(dispatcher->disconnectHandler(a.get()));
    EXPECT_EQ(dispatcher->changes, before + 1);
    EXPECT_FALSE(dispatcher->disconnectHandler(a.get()));
    EXPECT_FALSE(dispatcher->disconnect(1, a.get()));
    EXPECT_EQ(emitted(1), "B");
    log.clear();
    other->emit(1, nullptr);
    EXPECT_EQ(log, "A");
    // The handler's chain still names its one remaining connection.
    EXPECT_EQ(a->firstConnection().dispatcher, other.get());
}

TEST_F(SignalsTest, EntriesGrowByDoublingAndAreReused) {
    // Four connections fill entries 0 to 3 in order, so id 2 sits at index 2; the fifth doubles
    // the table to 8.
    for (int32_t id = 0; id < 4; ++id) dispatcher->connect(id, a.get());
    EXPECT_EQ(dispatcher->connections().size(), 4u);
    dispatcher->connect(4, a.get());
    EXPECT_EQ(dispatcher->connections().size(), 8u);
    ASSERT_TRUE(dispatcher->disconnect(2, a.get()));
    // A freed entry keeps its index and is only marked, so the other connections do not move. The
    // next connect takes it before the unused ones at the end.
    EXPECT_EQ(dispatcher->connections()[2].id, SignalDispatcher::freeId);
    dispatcher->connect(9, b.get());
    EXPECT_EQ(dispatcher->connections()[2].id, 9);
    EXPECT_EQ(dispatcher->connections().size(), 8u);
    EXPECT_EQ(emitted(9), "B");
}

TEST_F(SignalsTest, DispatcherLivesUntilItsEmissionEnds) {
    auto* raw = new SignalDispatcher(owner.get(), 4);
    // adopt takes over the reference that the new object starts with, so held is the only owner
    // outside an emission.
    Ref<SignalDispatcher> held = Ref<SignalDispatcher>::adopt(raw);
    // These go to the fixture's dispatcher, not to raw, and give B an older connection to be found
    // at the end.
    connectABC(0);
    raw->connect(0, a.get());
    raw->connect(0, b.get());
    b->action = [&] {
        b->action = nullptr;
        // Drops the last outside reference while emit is still running. The emission holds one of
        // its own, so A is still called; once emit has returned, raw must not be used.
        held.reset();
    };
    log.clear();
    EXPECT_TRUE(raw->emit(0, nullptr));
    EXPECT_EQ(log, "BA");
    // Gone with the emission: its connections left the handlers' chains.
    EXPECT_EQ(b->firstConnection().dispatcher, dispatcher.get());
}

TEST_F(SignalsTest, AnExceptionEndsTheEmissionCleanly) {
    connectABC(5);
    b->action = [] { throw std::runtime_error("handler failed"); };
    log.clear();
    EXPECT_THROW(dispatcher->emit(5, nullptr), std::runtime_error);
    // C and B have logged when B throws, and A is never reached.
    EXPECT_EQ(log, "CB");
    b->action = nullptr;
    // A complete walk shows that the broken-off emission left no walk state behind.
    EXPECT_EQ(emitted(5), "CBA");
    // The emission's own reference must be released on the exception path too, leaving only the
    // fixture's.
    EXPECT_EQ(dispatcher->referenceCount(), 1);
}

TEST_F(SignalsTest, BrokenContractsAssert) {
    EXPECT_ASSERTION(dispatcher->connect(1, nullptr), "null signal handler");
    Ref<SignalDispatcher> orphan = makeRef<SignalDispatcher>(nullptr, 16);
    // Connecting without an owner is allowed; the owner is needed only when emitting, as it is
    // passed to the handlers.
    orphan->connect(1, a.get());
    EXPECT_ASSERTION(orphan->emit(1, nullptr), "without an owner");
}

} // namespace
} // namespace zt

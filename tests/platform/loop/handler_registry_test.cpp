/*
 * Tests the registry that maps ids to handlers and calls them on dispatch. Handlers hang in
 * buckets chosen by the id modulo the bucket count, and ids come from a counter backed by a stack
 * of released ones. Probes log their names when called and can run an action that changes the
 * registry in the middle of a dispatch. The tests compare the log to see which handlers ran and in
 * what order, and bucketArrayLength to see how the storage grows and shrinks.
 */
#include "platform/loop/handler_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/core/ref.h"

namespace zt {
namespace {

// Handlers that log their name and may act on the registry while they run.
struct Probe {
    std::string name;
    std::vector<std::string>* log;
    // May be empty, in which case the probe only logs.
    std::function<void()> action;
};

void probeHandler(void* data, RefCountedObject*, uint32_t, RefCountedObject*) {
    auto* p = static_cast<Probe*>(data);
    // Logged before the action, so a probe that raises or starts a nested dispatch still stands in
    // the log at the point where it was entered.
    p->log->push_back(p->name);
    if (p->action) p->action();
}

// The callback keeps the probe's address, so the probe must stay alive and in place while it can
// be dispatched or removed.
HandlerCallback callbackOf(Probe& p) {
    return {probeHandler, &p};
}

Ref<HandlerRegistry> makeRegistry(int32_t buckets = 16, uint32_t firstId = 1) {
    return makeRef<HandlerRegistry>(buckets, firstId);
}

// A count of 0 becomes 1 and 5000 becomes 4096.
TEST(HandlerRegistry, BucketCountIsClamped) {
    EXPECT_EQ(makeRegistry(0)->bucketCount(), 1);
    EXPECT_EQ(makeRegistry(5000)->bucketCount(), 4096);
    // 7 and 4103 share bucket 7 and are still told apart.
    auto registry = makeRegistry(5000);
    std::vector<std::string> log;
    Probe seven{"7", &log, {}}, other{"4103", &log, {}};
    registry->addHandler(7, callbackOf(seven));
    registry->addHandler(4103, callbackOf(other));
    // The array reaches only as far as the highest bucket in use: 4103 - 4096 = 7, so both ids
    // need slots 0 to 7, not all 4096.
    EXPECT_EQ(registry->bucketArrayLength(), 8u);
    registry->dispatch(nullptr, 4103, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"4103"});
}

// Ids 5 and 9 were released in that order and come back as 9, then 5. With the stack empty the
// counter goes on at 3, where it had stopped.
TEST(HandlerRegistry, IdsAreReusedLastReleasedFirst) {
    auto registry = makeRegistry(16, 1);
    EXPECT_EQ(registry->newId(), 1u);
    EXPECT_EQ(registry->newId(), 2u);
    registry->releaseId(5);
    registry->releaseId(9);
    EXPECT_EQ(registry->newId(), 9u);
    EXPECT_EQ(registry->newId(), 5u);
    EXPECT_EQ(registry->newId(), 3u);
    for (uint32_t id = 100; id < 120; ++id) registry->releaseId(id); // the stack grows past its first capacity
    // Ids 100 to 119 were pushed in rising order, so 119 is on top.
    EXPECT_EQ(registry->newId(), 119u);
}

TEST(HandlerRegistry, HandlersRunOldestFirstAndTwiceWhenAddedTwice) {
    auto registry = makeRegistry();
    std::vector<std::string> log;
    Probe a{"a", &log, {}}, b{"b", &log, {}};
    registry->addHandler(3, callbackOf(a));
    registry->addHandler(3, callbackOf(b));
    // The same callback again makes a second registration instead of replacing the first.
    registry->addHandler(3, callbackOf(a));
    registry->addHandler(4, callbackOf(b));
    registry->dispatch(nullptr, 3, nullptr);
    // The handler of id 4 does not appear, as a dispatch calls only those of its own id.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(HandlerRegistry, ChangesDuringADispatch) {
    auto registry = makeRegistry();
    std::vector<std::string> log;
    Probe late{"late", &log, {}}, added{"added", &log, {}};
    // Removes a handler that the running dispatch has not reached yet and adds another to the same
    // id.
    Probe remover{"remover", &log, [&] {
                      registry->removeHandler(3, callbackOf(late));
                      registry->addHandler(3, callbackOf(added));
                  }};
    registry->addHandler(3, callbackOf(remover));
    registry->addHandler(3, callbackOf(late));
    registry->dispatch(nullptr, 3, nullptr);
    // The removed handler is skipped; the one added meanwhile waits for the next dispatch.
    EXPECT_EQ(log, std::vector<std::string>{"remover"});
    log.clear();
    // Without this the second dispatch would change the list again and add a second registration.
    remover.action = nullptr;
    registry->dispatch(nullptr, 3, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "added"}));
}

TEST(HandlerRegistry, RemovedWhileHeldByAnotherDispatchIsNotCalled) {
    // A nested dispatch removes the victim while the outer walk still holds it, so its
    // reference count stays above 1 although the registry let go of it.
    auto registry = makeRegistry();
    std::vector<std::string> log;
    int depth = 0;
    Probe victim{"victim", &log, {}};
    Probe killer{"killer", &log, [&] {
                     // Acts only inside the nested dispatch, when depth is 1; in the outer one the
                     // killer just logs.
                     if (depth == 1) registry->removeHandler(3, callbackOf(victim));
                 }};
    Probe nested{"nested", &log, [&] {
                     // Stops the recursion: the inner call returns here after logging.
                     if (depth > 0) return;
                     ++depth;
                     registry->dispatch(nullptr, 3, nullptr);
                     --depth;
                 }};
    registry->addHandler(3, callbackOf(killer));
    registry->addHandler(3, callbackOf(nested));
    registry->addHandler(3, callbackOf(victim));
    registry->dispatch(nullptr, 3, nullptr);
    // The outer walk calls killer and nested, and nested starts the inner walk. There killer
    // removes the victim, nested returns early and the victim is skipped. Back in the outer walk
    // the victim is skipped as well, so its name never appears.
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "nested", "killer", "nested"}));
}

TEST(HandlerRegistry, ExceptionStopsTheDispatchAndKeepsTheRegistryUsable) {
    auto registry = makeRegistry();
    std::vector<std::string> log;
    Probe thrower{"thrower", &log, [] { throw std::runtime_error("handler failed"); }};
    Probe after{"after", &log, {}};
    registry->addHandler(3, callbackOf(thrower));
    registry->addHandler(3, callbackOf(after));
    // The exception passes through dispatch to the caller, and the handlers behind the raising one
    // are not called.
    EXPECT_THROW(registry->dispatch(nullptr, 3, nullptr), std::runtime_error);
    EXPECT_EQ(log, std::vector<std::string>{"thrower"});
    registry->removeHandler(3, callbackOf(thrower));
    // Removing the handler and dispatching again must work as usual, so the interrupted walk left
    // nothing behind that blocks later ones.
    registry->dispatch(nullptr, 3, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"thrower", "after"}));
}

TEST(HandlerRegistry, RemovingTheLastBucketShrinksTheArrayByOne) {
    auto registry = makeRegistry(16);
    std::vector<std::string> log;
    Probe p{"p", &log, {}};
    registry->addHandler(2, callbackOf(p));
    registry->addHandler(9, callbackOf(p));
    // Ids 2 and 9 fall into buckets 2 and 9, and reaching index 9 takes 10 slots.
    EXPECT_EQ(registry->bucketArrayLength(), 10u);
    registry->removeHandler(2, callbackOf(p));
    EXPECT_EQ(registry->bucketArrayLength(), 10u); // an inner bucket stays as an empty slot
    registry->removeHandler(9, callbackOf(p));
    // Only the last slot is dropped, although slots 2 to 8 are empty too.
    EXPECT_EQ(registry->bucketArrayLength(), 9u);
    registry->removeHandler(9, callbackOf(p)); // not registered: nothing happens
    EXPECT_EQ(registry->bucketArrayLength(), 9u);
}

TEST(HandlerRegistry, RemovalComparesFunctionAndData) {
    auto registry = makeRegistry();
    std::vector<std::string> log;
    Probe a{"a", &log, {}}, b{"b", &log, {}};
    registry->addHandler(3, callbackOf(a));
    // Both probes share one function and differ only in their data, so this removal matches
    // nothing and a stays registered.
    registry->removeHandler(3, callbackOf(b));
    registry->dispatch(nullptr, 3, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

} // namespace
} // namespace zt

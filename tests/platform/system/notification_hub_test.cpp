/*
 * Checks the hub that delivers window messages to handlers chosen by source object and message
 * number, and the routing that gives single windows their own handler. Listeners write their calls
 * into one shared log, so comparing that log shows both who was called and in what order. Handlers
 * carry a raw pointer to their Listener or other data, which therefore has to outlive its
 * registration's last delivery.
 */
#include "platform/system/notification_hub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// An empty action means the listener only logs.
struct Listener {
    std::string name;
    std::vector<std::string>* log;
    std::function<void(MessageRecord&, bool&)> action;
};

// Logs before running the action, so the entry is there even when the action changes the
// subscriptions.
void before(void* data, host::HWND, MessageRecord& record, bool& handled) {
    auto* l = static_cast<Listener*>(data);
    l->log->push_back(l->name + ":" + std::to_string(record.message));
    if (l->action) l->action(record, handled);
}

void after(void* data, host::HWND, MessageRecord& record) {
    auto* l = static_cast<Listener*>(data);
    l->log->push_back(l->name + " after:" + std::to_string(record.result));
}

// Handlers built here share the function `before` and differ only in their data pointer, which
// matters wherever the hub compares functions alone.
HubHandler handlerOf(Listener& l) {
    return {before, &l};
}

class Hub : public ::testing::Test {
protected:
    // Notifies and returns the log of that notification.
    std::vector<std::string> deliver(const void* source, uint32_t message, bool* handledOut = nullptr) {
        // The log is shared by the fixture, so without this the entries of earlier deliveries
        // would be returned too.
        log.clear();
        MessageRecord record{message, 0, 0, 0};
        bool handled = false;
        hub->notify(source, 1, record, handled);
        if (handledOut) *handledOut = handled;
        return log;
    }
    Ref<NotificationHub> hub = makeRef<NotificationHub>();
    std::vector<std::string> log;
    // Only the addresses are used, as the identities of two sources.
    int sourceA = 0, sourceB = 0;
};

TEST_F(Hub, ChannelsStartAbovePrivateMessages) {
    EXPECT_EQ(hub->newChannel(), 5120);
    EXPECT_EQ(hub->newChannel(), 5121);
    // Named and unnamed channels draw on one counter. A repeated name returns its old number and
    // uses none up, and names are case-sensitive, so "Destroy later" gets 5123 and the next
    // unnamed channel 5124.
    int32_t named = hub->channelByName(u"destroy later");
    EXPECT_EQ(named, 5122);
    EXPECT_EQ(hub->channelByName(u"destroy later"), named);
    EXPECT_EQ(hub->channelByName(u"Destroy later"), 5123);
    EXPECT_EQ(hub->newChannel(), 5124);
}

TEST_F(Hub, SubscriptionsMatchSourceAndMessage) {
    Listener low{"low", &log, {}}, high{"high", &log, {}}, other{"other", &log, {}};
    hub->subscribe(&sourceA, {5120}, handlerOf(low));
    // 5120 mod 256 is 0 as well, so the full message number has to be compared within the list.
    hub->subscribe(&sourceA, {5376}, handlerOf(high)); // same list, 5376 mod 256 = 0
    hub->subscribe(&sourceB, {5120}, handlerOf(other));
    EXPECT_EQ(deliver(&sourceA, 5120), std::vector<std::string>{"low:5120"});
    EXPECT_EQ(deliver(&sourceA, 5376), std::vector<std::string>{"high:5376"});
    EXPECT_EQ(deliver(&sourceB, 5376), std::vector<std::string>{});
}

TEST_F(Hub, CatchAllFirstThenNewestFirstAndHandledStopsNobody) {
    Listener first{"first", &log, [](MessageRecord& r, bool& handled) {
                       handled = true;
                       r.result = 7;
                   }};
    Listener second{"second", &log, {}}, any{"any", &log, {}};
    hub->subscribe(&sourceA, {15, 16}, handlerOf(first));
    hub->subscribe(&sourceA, {15}, handlerOf(second));
    hub->addSourceHandler(&sourceA, handlerOf(any));
    bool handled = false;
    // `any` was registered last but runs first as the catch-all; `second` comes before `first`
    // because it subscribed later. For 16 `second` has no subscription and drops out.
    EXPECT_EQ(deliver(&sourceA, 15, &handled), (std::vector<std::string>{"any:15", "second:15", "first:15"}));
    EXPECT_TRUE(handled);
    EXPECT_EQ(deliver(&sourceA, 16, &handled), (std::vector<std::string>{"any:16", "first:16"}));
    hub->removeSourceHandler(&sourceA, handlerOf(any));
    EXPECT_EQ(deliver(&sourceA, 16), std::vector<std::string>{"first:16"});
}

TEST_F(Hub, UnsubscribeComparesTheFunctionOnly) {
    Listener a{"a", &log, {}};
    hub->subscribe(&sourceA, {15}, handlerOf(a));
    // The null data differs from the subscribed &a, yet the subscription goes because the function
    // matches. Removing it once more raises an assertion that names the message.
    hub->unsubscribe(&sourceA, {15}, {before, nullptr});
    EXPECT_TRUE(deliver(&sourceA, 15).empty());
    EXPECT_ASSERTION(hub->unsubscribe(&sourceA, {15}, handlerOf(a)), "15");
    EXPECT_ASSERTION(hub->removeSourceHandler(&sourceA, handlerOf(a)), "not registered");
}

TEST_F(Hub, ChangesDuringANotification) {
    Listener added{"added", &log, {}};
    Listener victim{"victim", &log, {}};
    Listener self{"self", &log, {}};
    // `self` is newer than `victim` and so runs first. The two unsubscribe calls empty the list
    // before `victim` gets its turn, and `added` has to wait for the next notification.
    // Subscribing comes last because `added` uses the same function, so an unsubscribe after it
    // could remove it instead.
    self.action = [&](MessageRecord&, bool&) {
        hub->unsubscribe(&sourceA, {15}, handlerOf(self));
        hub->unsubscribe(&sourceA, {15}, handlerOf(victim));
        hub->subscribe(&sourceA, {15}, handlerOf(added));
    };
    hub->subscribe(&sourceA, {15}, handlerOf(victim));
    hub->subscribe(&sourceA, {15}, handlerOf(self));
    EXPECT_EQ(deliver(&sourceA, 15), std::vector<std::string>{"self:15"});
    EXPECT_EQ(deliver(&sourceA, 15), std::vector<std::string>{"added:15"});
}

TEST_F(Hub, AfterHandlersSeeTheResult) {
    Listener a{"a", &log, {}}, b{"b", &log, {}};
    hub->addSourceAfterHandler(&sourceA, {after, &a});
    hub->addSourceAfterHandler(&sourceB, {after, &b});
    // The last field is the result, which the after handler logs as 99. `b` stays silent because
    // it belongs to the other source.
    MessageRecord record{15, 0, 0, 99};
    hub->notifyAfter(&sourceA, 1, record);
    EXPECT_EQ(log, std::vector<std::string>{"a after:99"});
    hub->removeSourceAfterHandler(&sourceA, {after, nullptr});
    log.clear();
    hub->notifyAfter(&sourceA, 1, record);
    EXPECT_TRUE(log.empty());
}

host::LRESULT answer(void* data, RoutedMessage& message) {
    return *static_cast<host::LRESULT*>(data) + message.message;
}

TEST(Routing, RoutedWindowsReachTheirHandler) {
    host::LRESULT base = 1000;
    // The returned procedure is the same shared routedWindowProc; the window handle passed to it
    // picks the handler. Window 77 answers 1000 + 5 = 1005, while a window without a route, such
    // as 78, gets 0.
    host::WNDPROC procedure = routeWindowProc(77, {answer, &base});
    EXPECT_EQ(procedure, routedWindowProc);
    EXPECT_EQ(procedure(77, 5, 0, 0), 1005);
    EXPECT_EQ(procedure(78, 5, 0, 0), 0);
    EXPECT_TRUE(unrouteWindowProc(77));
    EXPECT_FALSE(unrouteWindowProc(77));
    EXPECT_EQ(procedure(77, 5, 0, 0), 0);
}

} // namespace
} // namespace zt

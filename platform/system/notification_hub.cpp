/*
 * Keeps linked lists of handlers and walks them for a message of a given source. Subscriptions are
 * spread over 256 lists by message number, while catch-all handlers and after-handlers have one
 * list each. A caller runs notify before the default processing and notifyAfter behind it; both
 * walk a counted copy of a list, so handlers may change the registrations meanwhile. The lock
 * covers the channels and their name index, not the handler lists. The route list is separate from
 * the hub and maps a window to the handler that the shared window procedure calls.
 */
#include "platform/system/notification_hub.h"

#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "platform/loop/linked_list.h"

namespace zt {

NotificationHub* notificationHub = nullptr;

namespace {

// Different messages can share a list: 5120 and 5376 both give 0. That is why notify and
// unsubscribe still compare the full message number.
std::size_t listOf(int32_t message) {
    return static_cast<uint32_t>(message) & 0xFF;
}

// Holds every record of a list, so that handlers may add and remove subscriptions while the
// walk goes on: a removed record is skipped, an added one is not seen.
std::vector<Ref<HubSubscription>> snapshot(HubSubscription* list) {
    std::vector<Ref<HubSubscription>> records;
    for (HubSubscription* s = list; s; s = s->next) records.push_back(Ref<HubSubscription>::share(s));
    return records;
}

class RouteRecord : public RefCountedObject {
public:
    RouteRecord* next = nullptr;
    host::HWND window = 0;
    RouteHandler handler;
};

RouteRecord* routes = nullptr;

RouteRecord* findRoute(host::HWND window) {
    for (RouteRecord* r = routes; r; r = r->next)
        if (r->window == window) return r;
    return nullptr;
}

} // namespace

// The caller must hold the lock, because the id counter and the channel list change here. The
// first channel gets 5120, the next 5121.
HubChannel* NotificationHub::addChannel(const String& name) {
    auto* channel = new HubChannel;
    channel->id = nextChannelId_++;
    channel->name = name;
    linkedListPush(channel, channels_);
    return channel;
}

// The channel does not enter the name index, so channelByName cannot find it, not even by an empty
// name.
int32_t NotificationHub::newChannel() {
    CriticalSectionGuard guard(*lock_);
    return addChannel(String())->id;
}

int32_t NotificationHub::channelByName(const String& name) {
    CriticalSectionGuard guard(*lock_);
    if (!nameIndex_) {
        nameIndex_ = new KeyedList;
        nameIndex_->setSorted(true);
    }
    // The search and the adding happen under one hold of the lock, so two threads asking for the
    // same new name get one channel.
    int32_t index = nameIndex_->indexOfKey(name);
    if (index >= 0) return static_cast<HubChannel*>(nameIndex_->valueAt(index))->id;
    HubChannel* channel = addChannel(name);
    nameIndex_->add(name, channel);
    return channel->id;
}

void NotificationHub::link(HubSubscription*& list, const void* source, int32_t message, HubHandler handler,
                           HubAfterHandler afterHandler) {
    auto* s = new HubSubscription;
    s->source = source;
    s->message = message;
    s->handler = handler;
    s->afterHandler = afterHandler;
    linkedListPush(s, list);
}

template <typename Match> bool NotificationHub::unlink(HubSubscription*& list, Match match) {
    for (HubSubscription* s = list; s; s = s->next)
        if (match(*s)) {
            // The record is marked before it is let go, because a snapshot in notify may still
            // hold it and tests the flag to skip it. The return ends the walk before the freed
            // record's next could be read, and leaves further matching records in place.
            linkedListRemove(s, list);
            s->removed = true;
            s->free();
            return true;
        }
    return false;
}

void NotificationHub::addSourceHandler(const void* source, HubHandler handler) {
    link(sourceHandlers_, source, 0, handler, {});
}

void NotificationHub::removeSourceHandler(const void* source, HubHandler handler) {
    // The handler's data is not compared, so of two registrations that differ only in data the
    // newer one goes.
    bool found = unlink(sourceHandlers_, [&](const HubSubscription& s) {
        return s.source == source && s.handler.function == handler.function;
    });
    ZT_ASSERT(found, "source handler not registered");
}

void NotificationHub::addSourceAfterHandler(const void* source, HubAfterHandler handler) {
    link(sourceAfterHandlers_, source, 0, {}, handler);
}

void NotificationHub::removeSourceAfterHandler(const void* source, HubAfterHandler handler) {
    bool found = unlink(sourceAfterHandlers_, [&](const HubSubscription& s) {
        return s.source == source && s.afterHandler.function == handler.function;
    });
    ZT_ASSERT(found, "source after-handler not registered");
}

void NotificationHub::subscribe(const void* source, std::initializer_list<int32_t> messages, HubHandler handler) {
    for (int32_t message : messages) link(subscriptions_[listOf(message)], source, message, handler, {});
}

void NotificationHub::unsubscribe(const void* source, std::initializer_list<int32_t> messages, HubHandler handler) {
    for (int32_t message : messages) {
        bool found = unlink(subscriptions_[listOf(message)], [&](const HubSubscription& s) {
            return s.source == source && s.message == message && s.handler.function == handler.function;
        });
        ZT_ASSERT(found, "subscription for message " + std::to_string(message) + " not registered");
    }
}

void NotificationHub::notify(const void* source, host::HWND window, MessageRecord& record, bool& handled) {
    // The handled flag is not tested between handlers: a later one still runs after the message
    // was handled, and may overwrite the result.
    for (auto& s : snapshot(sourceHandlers_))
        if (!s->removed && s->source == source) s->handler.function(s->handler.data, window, record, handled);
    // The number is read after the catch-all handlers ran, so a change they made to the record
    // picks the list. The second snapshot is taken here too, so a subscription they added already
    // takes part.
    int32_t message = static_cast<int32_t>(record.message);
    for (auto& s : snapshot(subscriptions_[listOf(message)]))
        if (!s->removed && s->source == source && s->message == message)
            s->handler.function(s->handler.data, window, record, handled);
}

void NotificationHub::notifyAfter(const void* source, host::HWND window, MessageRecord& record) {
    for (auto& s : snapshot(sourceAfterHandlers_))
        if (!s->removed && s->source == source) s->afterHandler.function(s->afterHandler.data, window, record);
}

void NotificationHub::freeList(HubSubscription*& list) {
    while (HubSubscription* s = list) {
        // The head moves on first, since next cannot be read once the record is let go.
        list = s->next;
        s->removed = true;
        s->free();
    }
}

void NotificationHub::teardown() {
    for (auto& list : subscriptions_) freeList(list);
    freeList(sourceHandlers_);
    freeList(sourceAfterHandlers_);
    // The index goes before the channels, because its values point at them.
    RefCountedObject::free(nameIndex_);
    nameIndex_ = nullptr;
    while (HubChannel* c = channels_) {
        channels_ = c->next;
        c->free();
    }
    RefCountedObject::teardown();
}

void createNotificationHub() {
    notificationHub = new NotificationHub;
}

void freeNotificationHub() {
    RefCountedObject::free(notificationHub);
    notificationHub = nullptr;
    while (RouteRecord* r = routes) {
        routes = r->next;
        r->free();
    }
}

// Routing a window twice leaves two records. The newer one is found first, and unrouting once
// brings the older one back into effect.
host::WNDPROC routeWindowProc(host::HWND window, RouteHandler handler) {
    auto* route = new RouteRecord;
    route->window = window;
    route->handler = handler;
    linkedListPush(route, routes);
    return routedWindowProc;
}

host::LRESULT routedWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    RouteRecord* route = findRoute(window);
    if (!route) return 0;
    RoutedMessage routed{window, message, wParam, lParam};
    // The record is not read again once the handler runs, so a handler may unroute its own window.
    return route->handler.function(route->handler.data, routed);
}

// This leaves the window's installed procedure alone; if that is still routedWindowProc and no
// older route remains, the window's messages get 0.
bool unrouteWindowProc(host::HWND window) {
    RouteRecord* route = findRoute(window);
    if (!route) return false;
    linkedListRemove(route, routes);
    route->free();
    return true;
}

} // namespace zt

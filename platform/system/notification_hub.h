#pragma once
// The process-wide switchboard for window messages inside the program: private message numbers
// (channels) from 5120 up, handlers keyed by (source, message) and catch-all handlers of a
// source, before and after the default processing. Beside it, the routing list gives plain
// window procedures to windows whose messages must reach an object.
#include <cstdint>
#include <initializer_list>

#include "foundation/containers/keyed_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"
#include "host/winsys/types.h"

namespace zt {

struct MessageRecord {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    int64_t result = 0;
};

// A before-handler that handles the message sets the flag and stores its result in the record.
struct HubHandler {
    void (*function)(void* data, host::HWND window, MessageRecord& record, bool& handled) = nullptr;
    void* data = nullptr;
};

struct HubAfterHandler {
    void (*function)(void* data, host::HWND window, MessageRecord& record) = nullptr;
    void* data = nullptr;
};

class HubChannel : public RefCountedObject {
public:
    HubChannel* next = nullptr;
    String name;
    int32_t id = 0;
};

class HubSubscription : public RefCountedObject {
public:
    HubSubscription* next = nullptr;
    const void* source = nullptr;
    int32_t message = 0;
    HubHandler handler;           // in the by-message and before lists
    HubAfterHandler afterHandler; // in the after list
    bool removed = false;
};

class NotificationHub : public RefCountedObject {
public:
    static constexpr int32_t firstChannel = 5120;

    // Any thread.
    virtual int32_t newChannel();
    // The same name always gives the same channel.
    virtual int32_t channelByName(const String& name);
    // Main thread only, from here on.
    virtual void addSourceHandler(const void* source, HubHandler handler);
    virtual void removeSourceHandler(const void* source, HubHandler handler);
    virtual void subscribe(const void* source, std::initializer_list<int32_t> messages, HubHandler handler);
    // Compares the handler's function only; a missing subscription is an assertion failure.
    virtual void unsubscribe(const void* source, std::initializer_list<int32_t> messages, HubHandler handler);
    // Calls every matching handler, catch-all ones first, newest first in each list; the flag
    // tells the caller whether to skip the default processing.
    virtual void notify(const void* source, host::HWND window, MessageRecord& record, bool& handled);
    virtual void addSourceAfterHandler(const void* source, HubAfterHandler handler);
    virtual void removeSourceAfterHandler(const void* source, HubAfterHandler handler);
    virtual void notifyAfter(const void* source, host::HWND window, MessageRecord& record);

protected:
    void teardown() override;

private:
    static constexpr std::size_t listCount = 256;

    HubChannel* addChannel(const String& name);
    static void link(HubSubscription*& list, const void* source, int32_t message, HubHandler handler,
                     HubAfterHandler afterHandler);
    // Removes the first record that the predicate accepts; false when there is none.
    template <typename Match> static bool unlink(HubSubscription*& list, Match match);
    static void freeList(HubSubscription*& list);

    Ref<CriticalSection> lock_ = makeRef<CriticalSection>();
    HubChannel* channels_ = nullptr;
    int32_t nextChannelId_ = firstChannel;
    KeyedList* nameIndex_ = nullptr; // sorted, case-sensitive; made by the first named lookup
    HubSubscription* subscriptions_[listCount] = {};
    HubSubscription* sourceHandlers_ = nullptr;
    HubSubscription* sourceAfterHandlers_ = nullptr;
};

extern NotificationHub* notificationHub;
void createNotificationHub();
void freeNotificationHub();

struct RoutedMessage {
    host::HWND window = 0;
    uint32_t message = 0;
    host::WPARAM wParam = 0;
    host::LPARAM lParam = 0;
};

struct RouteHandler {
    host::LRESULT (*function)(void* data, RoutedMessage& message) = nullptr;
    void* data = nullptr;
};

// Registers the window with its handler and returns the shared procedure to install for it.
host::WNDPROC routeWindowProc(host::HWND window, RouteHandler handler);
// The shared procedure: the window's handler's result, 0 for a window without a route.
host::LRESULT routedWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);
bool unrouteWindowProc(host::HWND window);

} // namespace zt

#pragma once
// The application object: the process's call queue and the owner of the main thread's message
// loop. ApplicationCore adds termination and queued procedures, PlatformApplication the hidden
// window through which other threads wake the main thread, clipboard listening, pending
// operations and the orderly shutdown, GuiApplication the message loop.
#include <atomic>
#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"
#include "host/winsys/types.h"
#include "platform/loop/call_queue.h"
#include "platform/system/notification_hub.h"

namespace zt {

class ApplicationCore;

struct TerminationCallback {
    void (*function)(void* data, ApplicationCore* application) = nullptr;
    void* data = nullptr;
};

// The payload of a queued procedure call. A poster that wants the call made posts it holding two
// references and may cancel by freeing its own before the call runs.
class QueuedProcedure : public RefCountedObject {
public:
    using Procedure = void (*)(void* userData, int64_t first, int32_t second, int64_t third);
    QueuedProcedure(Procedure call, void* data, int64_t a = 0, int32_t b = 0, int64_t c = 0)
        : procedure(call)
        , userData(data)
        , first(a)
        , second(b)
        , third(c) {}
    Procedure procedure;
    void* userData;
    int64_t first;
    int32_t second;
    int64_t third;
};

class ApplicationCore : public CallQueue {
public:
    // Broadcast to the id-0 handlers when the message loop ends.
    static constexpr uint32_t endOfLoopId = 0;

    ApplicationCore();
    // Any thread; the first call sets terminating and calls the termination callback.
    virtual void terminate();
    bool terminating() const { return terminating_; }
    uint32_t queuedProcedureId() const { return queuedProcedureId_; }
    void setTerminationCallback(TerminationCallback callback) { terminationCallback_ = callback; }

protected:
    void teardown() override;

private:
    std::atomic<bool> terminating_{false};
    uint32_t queuedProcedureId_ = 0;
    TerminationCallback terminationCallback_;
};

class PlatformApplication : public ApplicationCore {
public:
    PlatformApplication();

    // The start-up, on the main thread: the hidden window's class and the window. Raises the
    // system's error when either fails.
    virtual void createHiddenWindow();
    virtual host::HWND hiddenWindow() const { return hiddenWindow_; }
    virtual String title() const { return title_; }
    virtual void setTitle(const String& text);
    virtual void addPendingOperation(RefCountedObject* object);
    virtual void removePendingOperation(RefCountedObject* object);
    bool hasPendingOperations();
    // Signalled by an owner that removed its operation, to end a wait of the drain early.
    Event& pendingEvent() { return *pendingEvent_; }
    virtual void setClipboardListening(bool on);
    // Destroys the hidden window, then drains the queue and closes it.
    virtual void shutdown();
    void terminate() override;
    bool closed() const { return closed_; }

protected:
    bool wake(int32_t sequence) override;
    void teardown() override;

private:
    static void onWakeMessage(void* data, host::HWND window, MessageRecord& record, bool& handled);
    void drainOnShutdown();

    Ref<CriticalSection> lock_ = makeRef<CriticalSection>();
    Ref<Event> pendingEvent_ = makeRef<Event>();
    ObjectList* pendingOperations_ = nullptr;
    std::atomic<bool> closed_{false};
    bool drained_ = false;
    std::atomic<host::HWND> hiddenWindow_{0};
    String title_;
    std::atomic<bool> quitRequested_{false};
};

class GuiApplication : public PlatformApplication {
public:
    GuiApplication();
    virtual bool isTerminated() const { return terminated_; }
    // Runs until the quit message, then tells the id-0 handlers and shuts down.
    virtual void messageLoop();
    // Handles the waiting messages (modal waits); a quit message ends it and the loop.
    virtual void processMessages();

private:
    bool terminated_ = false;
};

struct ClipboardListenerCallback {
    void (*function)(void* data, class ClipboardListener* listener) = nullptr;
    void* data = nullptr;
};

// A member of the process-wide clipboard-listener list from its creation to its end.
class ClipboardListener : public RefCountedObject {
public:
    ClipboardListener* next = nullptr;
    ClipboardListenerCallback callback;

    explicit ClipboardListener(ClipboardListenerCallback callback = {});
    virtual void onClipboardUpdate();

protected:
    void teardown() override;
};

// Tells every clipboard listener, the earliest created first.
void notifyClipboardListeners();

extern ApplicationCore* application;
extern PlatformApplication* platformApplication;
extern GuiApplication* guiApplication;
// The window message of the wake-up, a channel of the notification hub.
extern int32_t wakeMessage;
extern void (*applicationFactory)();

void createGuiApplication();
host::LRESULT hiddenWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);
// In a catch block: cancels a mouse capture and shows the exception.
void handleLoopException();

void initApplicationUnit();
void finishApplicationUnit();

} // namespace zt

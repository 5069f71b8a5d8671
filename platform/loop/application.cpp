/*
 * Runs the main thread's message loop and lets other threads reach it through a hidden window.
 * wake posts the sequence number of a queued call to that window; hiddenWindowProc hands the
 * message to the notification hub, and onWakeMessage runs the call. When the quit message ends the
 * loop, shutdown destroys the window, runs what is queued and closes the queue, and teardown
 * asserts that this happened. initApplicationUnit must come before a PlatformApplication is built,
 * because the constructor subscribes to wakeMessage. Clipboard listeners form a list of their own,
 * which may exist before the application.
 */
#include "platform/loop/application.h"

#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/threads/thread.h"
#include "host/kernel/errors.h"
#include "host/kernel/time.h"
#include "host/winsys/libraries.h"
#include "host/winsys/messages.h"
#include "host/winsys/system_services.h"
#include "host/winsys/windows.h"
#include "platform/loop/linked_list.h"
#include "platform/loop/timers.h"
#include "platform/platform_texts.h"
#include "platform/system/platform_api.h"
#include "platform/system/show_exception.h"

namespace zt {

using namespace host;

ApplicationCore* application = nullptr;
PlatformApplication* platformApplication = nullptr;
GuiApplication* guiApplication = nullptr;
int32_t wakeMessage = 0;
void (*applicationFactory)() = nullptr;

namespace {

constexpr int32_t applicationBuckets = 1024;
constexpr uint32_t applicationFirstId = 1;
constexpr DWORD hiddenWindowStyle = 0x06CF0000;
constexpr DWORD hiddenWindowExStyle = WS_EX_TOOLWINDOW;
constexpr uint32_t drainLimitMs = 30000;
constexpr uint32_t drainPassMs = 100;

ClipboardListener* clipboardListeners = nullptr;

// The clipboard-listener entry points, bound on first use from a library kept until the end.
struct ClipboardBinding {
    // Set even when loading fails, so the library is tried once; the entries then stay null and
    // callers must test them.
    bool loadTried = false;
    HMODULE library = 0;
    ClipboardFormatListenerProc add = nullptr;
    ClipboardFormatListenerProc remove = nullptr;
};

ClipboardBinding clipboardBinding;

ClipboardFormatListenerProc clipboardEntry(bool add) {
    ClipboardBinding& b = clipboardBinding;
    if (!b.loadTried) {
        b.loadTried = true;
        b.library = LoadLibraryW(platformTexts.clipboardListenerLibrary);
        if (b.library) {
            b.add =
                reinterpret_cast<ClipboardFormatListenerProc>(GetProcAddress(b.library, "AddClipboardFormatListener"));
            b.remove = reinterpret_cast<ClipboardFormatListenerProc>(
                GetProcAddress(b.library, "RemoveClipboardFormatListener"));
        }
    }
    return add ? b.add : b.remove;
}

void runQueuedProcedure(void* data, RefCountedObject* sender, uint32_t id, RefCountedObject* payload) {
    auto* app = static_cast<ApplicationCore*>(data);
    auto* call = dynamic_cast<QueuedProcedure*>(payload);
    ZT_ASSERT(sender == app && id == app->queuedProcedureId() && call, "malformed queued procedure call");
    if (call->referenceCount() <= 1) return; // the poster cancelled it
    if (call->procedure) call->procedure(call->userData, call->first, call->second, call->third);
    // A count above 1 means the poster still holds its reference, which is released here; runItem
    // releases the other. A poster that freed its own during the call leaves 1, so nothing is
    // freed twice.
    if (call->referenceCount() > 1) call->free();
}

// The window under the wheel's screen point, when it belongs to this thread.
void redirectWheel(MSG& message) {
    if (message.message != WM_MOUSEWHEEL) return;
    POINT at{static_cast<int16_t>(LOWORD(static_cast<uint64_t>(message.lParam))),
             static_cast<int16_t>(HIWORD(static_cast<uint64_t>(message.lParam)))};
    HWND under = WindowFromPoint(at);
    // Another thread's window is left alone, because its procedure has to run on its own thread.
    // Only the target changes; the point stays in screen coordinates.
    if (under && under != message.hwnd && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId())
        message.hwnd = under;
}

} // namespace

ApplicationCore::ApplicationCore()
    : CallQueue(applicationBuckets, applicationFirstId) {
    ZT_ASSERT(application == nullptr, "a second application object");
    queuedProcedureId_ = subscribe({runQueuedProcedure, this});
    application = this;
}

void ApplicationCore::terminate() {
    if (terminating_.exchange(true)) return;
    if (terminationCallback_.function) terminationCallback_.function(terminationCallback_.data, this);
}

void ApplicationCore::teardown() {
    removeHandler(queuedProcedureId_, {runQueuedProcedure, this});
    application = nullptr;
    CallQueue::teardown();
}

PlatformApplication::PlatformApplication() {
    ZT_ASSERT(platformApplication == nullptr, "a second platform application");
    platformApplication = this;
    notificationHub->subscribe(this, {wakeMessage}, {onWakeMessage, this});
}

void PlatformApplication::createHiddenWindow() {
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = hiddenWindowProc;
    record.hInstance = GetModuleHandleW(nullptr);
    record.hCursor = IDC_ARROW;
    record.lpszClassName = platformTexts.hiddenWindowClass;
    if (!platformApi->registerClass(record)) throw OSError();
    WindowCreateParams params{
        platformTexts.hiddenWindowClass, String(), hiddenWindowStyle, hiddenWindowExStyle, 0, 0, 0, 0, 0};
    HWND window = platformApi->createWindow(params, nullptr);
    if (!window) throw OSError();
    hiddenWindow_ = window;
    // Listeners created before the window could not switch listening on, so it is done here.
    if (clipboardListeners) setClipboardListening(true);
}

void PlatformApplication::setTitle(const String& text) {
    title_ = text;
    if (hiddenWindow_) platformApi->setWindowText(hiddenWindow_, text);
}

// False makes post or send take the call back; true leaves it queued.
bool PlatformApplication::wake(int32_t sequence) {
    if (closed_) return false;
    HWND window = hiddenWindow_;
    bool posted = window && platformApi->postMessage(window, static_cast<UINT>(wakeMessage),
                                                     static_cast<WPARAM>(static_cast<int64_t>(sequence)), 0);
    // A posted call without its wake-up waits for the shutdown drain; a sender must not wait
    // for a wake-up that never comes.
    return posted || !isSentCall(sequence);
}

void PlatformApplication::onWakeMessage(void* data, HWND, MessageRecord& record, bool& handled) {
    handled = true;
    bool ran = static_cast<PlatformApplication*>(data)->runItem(static_cast<int32_t>(record.wParam));
    // Each message stands for one call. The shutdown drain takes calls without their messages, but
    // only after the window, and the messages waiting for it, are gone.
    ZT_ASSERT(ran, "wake-up for a call that is not queued");
}

void PlatformApplication::addPendingOperation(RefCountedObject* object) {
    CriticalSectionGuard guard(*lock_);
    // The list exists only while it has members: hasPendingOperations tests the pointer alone.
    if (!pendingOperations_) pendingOperations_ = new ObjectList;
    pendingOperations_->add(object);
}

void PlatformApplication::removePendingOperation(RefCountedObject* object) {
    CriticalSectionGuard guard(*lock_);
    ZT_ASSERT(pendingOperations_ && pendingOperations_->remove(object) >= 0, "pending operation not listed");
    if (pendingOperations_->count() == 0) {
        pendingOperations_->free();
        pendingOperations_ = nullptr;
    }
}

bool PlatformApplication::hasPendingOperations() {
    CriticalSectionGuard guard(*lock_);
    return pendingOperations_ != nullptr;
}

void PlatformApplication::setClipboardListening(bool on) {
    if (!hiddenWindow_) return;
    if (auto entry = clipboardEntry(on)) entry(hiddenWindow_);
}

void PlatformApplication::shutdown() {
    // Done while the window still exists, since the entry point needs its handle.
    if (clipboardListeners) setClipboardListening(false);
    // Cleared before the window is destroyed, so that wake no longer posts to it: posted calls
    // wait for the drain, sent ones are refused.
    if (HWND window = hiddenWindow_.exchange(0)) {
        platformApi->destroyWindow(window);
        platformApi->unregisterClass(platformTexts.hiddenWindowClass, GetModuleHandleW(nullptr));
    }
    drainOnShutdown();
}

void PlatformApplication::drainOnShutdown() {
    bool timedOut = true;
    uint32_t started = timeGetTime();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    while (timeGetTime() - started < drainLimitMs) {
        runAll();
        if (!hasPendingOperations()) {
            timedOut = false;
            break;
        }
        // The wait ends after 100 ms at the latest, so calls queued meanwhile run without a
        // signal; the reset makes the next wait block again.
        if (pendingEvent_->wait(drainPassMs)) pendingEvent_->reset();
    }
    // Closed before the last run: a call whose wake-up still saw the queue open was already queued
    // and runs here, while later ones are refused and taken back. The other order could strand a
    // call.
    closed_ = true;
    runAll();
    drained_ = true;
    ZT_ASSERT(!timedOut, "pending operations still running after the shutdown limit");
}

void PlatformApplication::terminate() {
    ApplicationCore::terminate();
    // Kept apart from the base's flag, so a failed post to the main thread can be tried again by a
    // later call.
    if (quitRequested_) return;
    if (isMainThread()) {
        PostQuitMessage(0);
        quitRequested_ = true;
    } else {
        quitRequested_ = PostThreadMessageW(mainThreadId, WM_QUIT, 0, 0) != FALSE;
    }
}

void PlatformApplication::teardown() {
    notificationHub->unsubscribe(this, {wakeMessage}, {onWakeMessage, this});
    {
        CriticalSectionGuard guard(*lock_);
        RefCountedObject::free(pendingOperations_);
        pendingOperations_ = nullptr;
    }
    platformApplication = nullptr;
    guiApplication = nullptr;
    // Read beforehand but asserted last, so the teardown is complete before a missing drain is
    // reported.
    bool drained = drained_;
    ApplicationCore::teardown();
    ZT_ASSERT(drained, "application destroyed before its shutdown drain");
}

GuiApplication::GuiApplication() {
    ZT_ASSERT(guiApplication == nullptr, "a second GUI application");
    guiApplication = this;
}

void GuiApplication::messageLoop() {
    // isTerminated is tested after each message too, because processMessages may have taken the
    // quit message in a nested wait and getMessage would then wait for another.
    do {
        MSG message{};
        if (!platformApi->getMessage(message, 0, 0, 0)) {
            terminated_ = true;
            break;
        }
        try {
            redirectWheel(message);
            platformApi->translateMessage(message);
            platformApi->dispatchMessage(message);
        } catch (...) {
            handleLoopException();
        }
    } while (!isTerminated());
    // Handlers hear this while the window and the queue still work, so they can still post calls.
    dispatch(this, endOfLoopId, nullptr);
    shutdown();
}

void GuiApplication::processMessages() {
    MSG message{};
    while (platformApi->peekMessage(message, 0, 0, 0, true)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            return;
        }
        try {
            platformApi->translateMessage(message);
            platformApi->dispatchMessage(message);
        } catch (...) {
            handleLoopException();
        }
    }
}

ClipboardListener::ClipboardListener(ClipboardListenerCallback onChange)
    : callback(onChange) {
    linkedListPush(this, clipboardListeners);
    // No next after the push means this is the list's only member, so listening starts with it.
    if (!next && platformApplication) platformApplication->setClipboardListening(true);
}

void ClipboardListener::onClipboardUpdate() {
    if (callback.function) callback.function(callback.data, this);
}

void ClipboardListener::teardown() {
    bool found = linkedListRemove(this, clipboardListeners);
    if (!clipboardListeners && platformApplication) platformApplication->setClipboardListening(false);
    RefCountedObject::teardown();
    ZT_ASSERT(found, "clipboard listener missing from the list");
}

void notifyClipboardListeners() {
    // New listeners go in at the head, so the list is gathered and called backwards to reach the
    // oldest first.
    std::vector<ClipboardListener*> listeners;
    for (ClipboardListener* l = clipboardListeners; l; l = l->next) listeners.push_back(l);
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) (*it)->onClipboardUpdate();
}

void createGuiApplication() {
    if (guiApplication) return;
    // Its teardown clears application, which the new object's constructor asserts to be null.
    RefCountedObject::free(application);
    auto* app = new GuiApplication;
    // Comes after the constructor, which sets the globals that hiddenWindowProc reads during
    // creation.
    app->createHiddenWindow();
}

LRESULT hiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLIPBOARDUPDATE && platformApplication && window == platformApplication->hiddenWindow())
        notifyClipboardListeners();
    MessageRecord record{message, wParam, lParam, 0};
    bool handled = false;
    // The application is the source under which the hub knows it, whatever its class.
    const void* source = platformApplication;
    // Exceptions are caught here because they must not pass through the system code that called
    // the procedure.
    try {
        notificationHub->notify(source, window, record, handled);
    } catch (...) {
        handleLoopException();
    }
    // Taken before notifyAfter, so what that does to the record no longer changes the answer.
    LRESULT result = handled ? record.result : platformApi->defWindowProc(window, message, wParam, lParam);
    notificationHub->notifyAfter(source, window, record);
    return result;
}

void handleLoopException() {
    // Asks the window that holds the mouse to let go before the exception is shown.
    if (HWND captured = GetCapture()) platformApi->sendMessage(captured, WM_CANCELMODE, 0, 0);
    showException(std::current_exception());
}

void initApplicationUnit() {
    wakeMessage = notificationHub->newChannel();
    applicationFactory = createGuiApplication;
    tickSourceFactory = createApplicationTickSource;
}

void finishApplicationUnit() {
    if (guiApplication) {
        // An application whose loop never ran still lets its queue run out before it goes.
        if (!guiApplication->closed()) guiApplication->shutdown();
        guiApplication->free();
    }
    // Comes after the application is gone, since its shutdown may still call the remove entry
    // point.
    if (clipboardBinding.library) FreeLibrary(clipboardBinding.library);
    clipboardBinding = {};
}

} // namespace zt

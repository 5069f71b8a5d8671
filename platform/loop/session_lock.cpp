/*
 * Answers whether the session is locked from a flag that session-change messages keep up to date.
 * The first question creates the monitor, which registers the application's hidden window and
 * subscribes to its messages; each later question only reads the flag. Registration is undone at
 * the end of the message loop, or in teardown if the loop never ended. A global mutex guards the
 * monitor's creation, reading and release, so the module must be started before the first
 * question.
 */
#include "platform/loop/session_lock.h"

#include <atomic>

#include "foundation/core/assert.h"
#include "foundation/threads/sync.h"
#include "host/winsys/libraries.h"
#include "host/winsys/system_services.h"
#include "platform/loop/application.h"
#include "platform/platform_texts.h"
#include "platform/system/notification_hub.h"

namespace zt {

using namespace host;

namespace {

class SessionLockMonitor : public RefCountedObject {
public:
    SessionLockMonitor();
    bool locked() const { return locked_; }

protected:
    void teardown() override;

private:
    static void onSessionChange(void* data, HWND window, MessageRecord& record, bool& handled);
    static void onEndOfLoop(void* data, RefCountedObject* sender, uint32_t id, RefCountedObject* payload);
    void freeLibrary();

    // Atomic because the message handler writes it without taking monitorMutex, under which
    // isSessionLocked reads it.
    std::atomic<bool> locked_{false};
    bool registered_ = false;
    HMODULE library_ = 0;
};

GlobalMutex monitorMutex = 0;
SessionLockMonitor* monitor = nullptr;

SessionLockMonitor::SessionLockMonitor() {
    library_ = LoadLibraryW(platformTexts.sessionNotificationLibrary);
    if (!library_) return;
    auto reg = reinterpret_cast<WTSRegisterSessionNotificationProc>(
        GetProcAddress(library_, "WTSRegisterSessionNotification"));
    // Each early return leaves registered_ false and the flag at unlocked. The monitor still
    // exists, so later questions do not try again.
    if (!reg) return;
    ZT_ASSERT(platformApplication != nullptr, "session lock monitor without an application");
    if (!reg(platformApplication->hiddenWindow(), NOTIFY_FOR_THIS_SESSION)) return;
    notificationHub->subscribe(platformApplication, {WM_WTSSESSION_CHANGE}, {onSessionChange, this});
    application->addHandler(ApplicationCore::endOfLoopId, {onEndOfLoop, this});
    registered_ = true;
}

void SessionLockMonitor::onSessionChange(void* data, HWND, MessageRecord& record, bool&) {
    auto* self = static_cast<SessionLockMonitor*>(data);
    if (record.message != WM_WTSSESSION_CHANGE) return;
    // Other session changes, such as a logon, leave the flag as it is.
    if (record.wParam == WTS_SESSION_LOCK)
        self->locked_ = true;
    else if (record.wParam == WTS_SESSION_UNLOCK)
        self->locked_ = false;
}

// Runs as a handler of the loop's end or straight from teardown, so it relies on neither sender
// nor payload.
void SessionLockMonitor::onEndOfLoop(void* data, RefCountedObject*, uint32_t id, RefCountedObject*) {
    ZT_ASSERT(id == ApplicationCore::endOfLoopId, "session lock monitor called for another id");
    auto* self = static_cast<SessionLockMonitor*>(data);
    if (self->registered_) {
        auto unreg = reinterpret_cast<WTSUnRegisterSessionNotificationProc>(
            GetProcAddress(self->library_, "WTSUnRegisterSessionNotification"));
        // Must come before freeLibrary, since the function lives in that library.
        if (unreg) unreg(platformApplication->hiddenWindow());
        notificationHub->unsubscribe(platformApplication, {WM_WTSSESSION_CHANGE}, {onSessionChange, self});
        application->removeHandler(ApplicationCore::endOfLoopId, {onEndOfLoop, self});
        // Keeps teardown from undoing the registration a second time.
        self->registered_ = false;
    }
    self->freeLibrary();
}

void SessionLockMonitor::freeLibrary() {
    if (library_) FreeLibrary(library_);
    library_ = 0;
}

void SessionLockMonitor::teardown() {
    // A monitor whose loop never ended still lets go of what it registered.
    if (registered_) onEndOfLoop(this, nullptr, ApplicationCore::endOfLoopId, nullptr);
    freeLibrary();
    RefCountedObject::teardown();
}

} // namespace

bool isSessionLocked() {
    lockGlobalMutex(monitorMutex);
    try {
        if (!monitor) monitor = new SessionLockMonitor;
    } catch (...) {
        // The lock has no guard object, so it is released by hand. A constructor that threw leaves
        // monitor null, and the next question tries again.
        unlockGlobalMutex(monitorMutex);
        throw;
    }
    bool locked = monitor->locked();
    unlockGlobalMutex(monitorMutex);
    return locked;
}

void startSessionLockModule() {
    createGlobalMutex(monitorMutex);
}

void stopSessionLockModule() {
    // The mutex itself is closed with the other global mutexes at the process's end.
    lockGlobalMutex(monitorMutex);
    // If the loop never ended, the monitor's teardown still uses the application and the
    // notification hub, so both must exist here.
    RefCountedObject::free(monitor);
    monitor = nullptr;
    unlockGlobalMutex(monitorMutex);
}

} // namespace zt

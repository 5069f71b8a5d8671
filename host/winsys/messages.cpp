/*
 * Keeps a message queue for each thread that uses one and hands its messages out by rank. Posting
 * finds the target queue in a shared table, adds under that queue's own lock, then wakes the
 * thread, through the driver if it is the driver's thread. GetMessageW and PeekMessageW both
 * choose through take, then offer removed input to routeInput, which may swallow it. Sending and
 * dispatching bypass the queue and call the window procedure. Locks nest in one order: queue
 * table, then queue, or queue, then window table.
 */
#include "host/winsys/messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/kernel/errors.h"
#include "host/winsys/driver.h"
#include "host/winsys/keyboard.h"
#include "host/winsys/names.h"
#include "host/winsys/windows.h"
#include "host/winsys/windows/window_table.h"

namespace host {

namespace {

// Other threads add to the lanes, so every field here is used under lock. Quit is a flag and not
// an entry in a lane, which lets take hold it back until the lanes give nothing.
struct ThreadQueue {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t version = 0; // grows with every message added, so a waiter sees any arrival
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int32_t quitCode = 0;
};

struct Queues {
    std::mutex lock;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> byThread;
};

Queues& queues() {
    static Queues q;
    return q;
}

// The queue leaves the table when its thread ends, so posts to an ended thread fail.
struct QueueOwner {
    std::shared_ptr<ThreadQueue> queue;
    DWORD thread = 0;
    // A poster that fetched the shared pointer before this runs can still add to the queue; the
    // memory lasts until the last holder lets go.
    ~QueueOwner() {
        if (!queue) return;
        std::lock_guard guard(queues().lock);
        queues().byThread.erase(thread);
    }
};

thread_local QueueOwner owner;

// Only the calling thread can create its queue. The table gets a second reference, so other
// threads find the queue while the owner reaches it without the table's lock.
ThreadQueue& currentQueue() {
    if (!owner.queue) {
        owner.queue = std::make_shared<ThreadQueue>();
        owner.thread = GetCurrentThreadId();
        std::lock_guard guard(queues().lock);
        queues().byThread[owner.thread] = owner.queue;
    }
    return *owner.queue;
}

// The table's lock is released on return, before the caller locks the queue; the returned
// reference keeps the queue alive in between.
std::shared_ptr<ThreadQueue> queueOf(DWORD thread) {
    std::lock_guard guard(queues().lock);
    auto it = queues().byThread.find(thread);
    return it == queues().byThread.end() ? nullptr : it->second;
}

// Changes the queue under its lock, the version with it (waiters read it under that lock),
// then wakes whoever waits for the thread's messages.
template <typename Change> void changeQueue(ThreadQueue& q, DWORD thread, Change change) {
    {
        std::lock_guard guard(q.lock);
        change();
        ++q.version;
    }
    // Waiters in GetMessageW sleep on the condition variable, but the driver's thread sleeps
    // inside the driver, where only wakeEvents reaches it.
    q.changed.notify_all();
    if (thread == driverThread()) driver().wakeEvents();
}

enum class Lane { posted, postedFirst, input };

// Posting does not create a queue: a thread that has not used its own yet fails with
// ERROR_INVALID_THREAD_ID, just as an ended one does.
bool addMessage(DWORD thread, const MSG& message, Lane lane) {
    auto q = queueOf(thread);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    changeQueue(*q, thread, [&] {
        if (lane == Lane::postedFirst)
            q->posted.push_front(message);
        else
            (lane == Lane::input ? q->input : q->posted).push_back(message);
    });
    return true;
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return {window, message, wParam, lParam, messageTime(), {0, 0}};
}

// As a window filter, -1 selects messages with no window, while 0 selects messages of any window
// or none.
const HWND threadMessagesOnly = static_cast<HWND>(-1);

// A range of 0 to 0 means no range filter. Otherwise both ends count: 0x100 to 0x109 lets 0x109
// through and stops 0x10A.
bool matches(const MSG& m, HWND window, UINT first, UINT last) {
    bool inRange = (first == 0 && last == 0) || (m.message >= first && m.message <= last);
    bool forWindow = window == 0 || (window == threadMessagesOnly ? m.hwnd == 0 : m.hwnd == window);
    return inRange && forWindow;
}

// Finds the oldest match, which may lie behind messages the filter passes over; those keep their
// place. Without remove the lane is unchanged, so the next look finds the same message.
bool takeFrom(std::deque<MSG>& lane, MSG* out, HWND window, UINT first, UINT last, bool remove) {
    for (auto it = lane.begin(); it != lane.end(); ++it)
        if (matches(*it, window, first, last)) {
            *out = *it;
            if (remove) lane.erase(it);
            return true;
        }
    return false;
}

enum class Taken { nothing, posted, input, quit, paint };

// Callers hold the queue's lock.
Taken take(ThreadQueue& q, DWORD thread, MSG* out, HWND window, UINT first, UINT last, bool remove) {
    if (takeFrom(q.posted, out, window, first, last, remove)) return Taken::posted;
    if (takeFrom(q.input, out, window, first, last, remove)) {
        // The key state follows the input the thread has taken out, not what has merely arrived,
        // so a look without removal leaves it alone.
        if (remove) updateKeyState(*out);
        return Taken::input;
    }
    // The quit message comes only once the queue is otherwise empty.
    if (q.quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        *out = makeMessage(0, WM_QUIT, static_cast<WPARAM>(static_cast<int64_t>(q.quitCode)), 0);
        // The window filter is not consulted for quit, only the message range. Removal clears the
        // flag, so one PostQuitMessage ends one loop.
        if (remove) q.quit = false;
        return Taken::quit;
    }
    // Then the windows that need painting, each until it is painted.
    if (window == threadMessagesOnly) return Taken::nothing;
    HWND toPaint = 0;
    {
        // This lock is taken inside the queue's lock. Code that holds the window table's lock and
        // then waits for a queue's lock could deadlock with it.
        std::lock_guard guard(windowing::table().lock);
        toPaint = windowing::windowToPaint(thread, window);
    }
    // Nothing is taken from the window here, with or without remove; its update region alone
    // decides whether the next look gives WM_PAINT again.
    MSG paint = makeMessage(toPaint, WM_PAINT, 0, 0);
    if (!toPaint || !matches(paint, window, first, last)) return Taken::nothing;
    *out = paint;
    return Taken::paint;
}

bool validFilter(HWND window) {
    if (window == 0 || window == threadMessagesOnly || IsWindow(window)) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// The window's procedure when the window lives on the calling thread.
WNDPROC ownProcedure(HWND window) {
    // A null result has two causes: no such window, or a window of another thread, for which the
    // error is set here. SendMessageW and DispatchMessageW then answer 0.
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (!thread) return nullptr;
    if (thread != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return nullptr;
    }
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

} // namespace

void ensureMessageQueue() {
    currentQueue();
}

DWORD messageTime() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the clock wraps after about 49.7 days. Unsigned
    // subtraction of two times still gives the right distance across one wrap.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == 0) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (!thread) return FALSE;
    return addMessage(thread, makeMessage(window, message, wParam, lParam), Lane::posted) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    return addMessage(thread, makeMessage(0, message, wParam, lParam), Lane::posted) ? TRUE : FALSE;
}

// Creates the queue if need be, so it works before the first message call. A second call before
// the quit message is taken replaces the exit code.
void PostQuitMessage(int32_t exitCode) {
    ThreadQueue& q = currentQueue();
    changeQueue(q, GetCurrentThreadId(), [&] {
        q.quit = true;
        q.quitCode = exitCode;
    });
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    if (!message || !validFilter(window)) return FALSE;
    ThreadQueue& q = currentQueue();
    const DWORD thread = GetCurrentThreadId();
    for (;;) {
        // The driver's events become queued input only when pumped, so this comes before each look
        // on the driver's thread.
        if (thread == driverThread()) driver().pumpEvents();
        Taken taken;
        {
            std::lock_guard guard(q.lock);
            taken = take(q, thread, message, window, first, last, (remove & PM_REMOVE) != 0);
        }
        // Input the system eats as it hands it out makes way for the next message.
        if (taken == Taken::input && (remove & PM_REMOVE) && !windowing::routeInput(*message)) continue;
        return taken == Taken::nothing ? FALSE : TRUE;
    }
}

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) {
    if (!message || !validFilter(window)) return -1;
    ThreadQueue& q = currentQueue();
    const DWORD thread = GetCurrentThreadId();
    bool onDriver = thread == driverThread();
    for (;;) {
        if (onDriver) driver().pumpEvents();
        uint64_t seen;
        Taken taken;
        {
            std::unique_lock guard(q.lock);
            taken = take(q, thread, message, window, first, last, true);
            // Read under the same lock as the look, so no arrival slips between them. If 7 is
            // seen, a post makes it 8 and ends the wait; the loop then looks again, as the new
            // message may not pass the filter.
            seen = q.version;
            if (taken == Taken::nothing && !onDriver) {
                q.changed.wait(guard, [&] { return q.version != seen; });
                continue;
            }
        }
        if (taken == Taken::input && !windowing::routeInput(*message)) continue;
        // The test is on the message number, so a WM_QUIT posted as an ordinary message ends the
        // caller's loop too.
        if (taken != Taken::nothing) return message->message == WM_QUIT ? FALSE : TRUE;
        // A post between the look above and this wait has woken the driver already.
        driver().waitEvents();
    }
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = ownProcedure(window);
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (!thread) return FALSE;
    if (thread == GetCurrentThreadId()) {
        SendMessageW(window, message, wParam, lParam);
        return TRUE;
    }
    // Goes ahead of the messages already posted, so the receiver meets it before the older ones.
    return addMessage(thread, makeMessage(window, message, wParam, lParam), Lane::postedFirst) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message || message->hwnd == 0) return 0;
    WNDPROC procedure = ownProcedure(message->hwnd);
    return procedure ? procedure(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

UINT RegisterWindowMessageW(const char16_t* name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static std::mutex lock;
    static std::map<std::u16string, UINT> registered;
    std::u16string key = foldedName(name);
    std::lock_guard guard(lock);
    // Names are never removed, so the count before insertion is the next free offset: the first
    // name gets 0xC000, the second 0xC001. A known name leaves the map unchanged and gets its old
    // number.
    auto [it, added] = registered.try_emplace(key, static_cast<UINT>(0xC000 + registered.size()));
    return it->second;
}

void discardWindowMessages(HWND window) {
    // Holds the table's lock throughout so that no queue joins or leaves during the walk. The
    // version stays as it is, since nothing arrives that a waiter should see.
    std::lock_guard guard(queues().lock);
    for (auto& [thread, q] : queues().byThread) {
        std::lock_guard queueGuard(q->lock);
        for (auto* lane : {&q->posted, &q->input}) std::erase_if(*lane, [&](const MSG& m) { return m.hwnd == window; });
    }
}

void queueInputMessage(const MSG& message) {
    // A disabled window takes no input, nor does a window inside one: a modal window's owner
    // stays still while it is shown.
    if (!windowing::takesInput(message.hwnd)) return;
    DWORD thread = GetWindowThreadProcessId(message.hwnd, nullptr);
    // The window may be gone by now; its input is then dropped without a report.
    if (thread) addMessage(thread, message, Lane::input);
}

} // namespace host

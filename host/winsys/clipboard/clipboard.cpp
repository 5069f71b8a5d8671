#include "host/winsys/clipboard.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "host/kernel/errors.h"
#include "host/kernel/thread.h"
#include "host/winsys/driver.h"
#include "host/winsys/messages.h"
#include "host/winsys/system_services.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

struct ClipboardState {
    std::mutex lock;
    bool open = false;
    HWND openWindow = 0;
    DWORD openThread = 0;
    HWND owner = 0;
    // Emptied while opened for no window: there is no owner to take data.
    bool ownerless = false;
    // Our blocks by format; while another program owns the clipboard, the block made from its text.
    std::map<UINT, HGLOBAL> formats;
    bool ours = false;
    // The system's text as we last set or saw it; unknown until first asked.
    bool systemTextKnown = false;
    std::optional<std::u16string> systemText;
    DWORD sequence = 1;
    // Changed during the current opening, and told of a change meanwhile.
    bool changed = false;
    bool checkWaiting = false;
};

ClipboardState& state() {
    static ClipboardState s;
    return s;
}

void freeFormats(ClipboardState& s) {
    for (const auto& [format, block] : s.formats) GlobalFree(block);
    s.formats.clear();
}

// The system keeps no text apart from an empty one, as other programs cannot tell them apart.
bool sameText(const std::optional<std::u16string>& a, const std::optional<std::u16string>& b) {
    return a.value_or(std::u16string()) == b.value_or(std::u16string());
}

// Compares the system's text with the one last known: when another program changed it, it owns
// the clipboard now and our blocks go. Callers hold the lock; true when it changed.
bool checkSystemText(ClipboardState& s) {
    std::optional<std::u16string> text = driver().clipboardText();
    if (!s.systemTextKnown) {
        s.systemTextKnown = true;
        s.systemText = std::move(text);
        return false;
    }
    if (sameText(text, s.systemText)) return false;
    freeFormats(s);
    s.ours = false;
    s.owner = 0;
    s.systemText = std::move(text);
    ++s.sequence;
    return true;
}

// A change we closed reaches the listeners of this thread before CloseClipboard returns; one
// found elsewhere comes through the queue, so that whoever found it is not entered again.
void tellListeners(bool ownChange) {
    for (HWND window : clipboardFormatListeners()) {
        if (ownChange)
            SendNotifyMessageW(window, WM_CLIPBOARDUPDATE, 0, 0);
        else
            PostMessageW(window, WM_CLIPBOARDUPDATE, 0, 0);
    }
}

// Outside an opening, looks at the system's text and tells the listeners of a change.
void checkWhileClosed() {
    ClipboardState& s = state();
    bool changed;
    {
        std::lock_guard guard(s.lock);
        if (s.open) {
            s.checkWaiting = true;
            return;
        }
        changed = checkSystemText(s);
    }
    if (changed) tellListeners(false);
}

// Callers hold the lock.
bool openedHere(const ClipboardState& s) {
    if (s.open && s.openThread == GetCurrentThreadId()) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

// The data another program left: its text as a block of the clipboard's own. Callers hold the lock.
void keepForeignText(ClipboardState& s) {
    if (s.ours || s.formats.count(CF_UNICODETEXT) || !s.systemText) return;
    if (HGLOBAL block = globalBlockFromText(s.systemText->data(), s.systemText->size()))
        s.formats[CF_UNICODETEXT] = block;
}

} // namespace

BOOL OpenClipboard(HWND window) {
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ClipboardState& s = state();
    bool changed;
    {
        std::lock_guard guard(s.lock);
        if (s.open) {
            if (s.openWindow == window && s.openThread == GetCurrentThreadId()) return TRUE;
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (driver().clipboardHeldElsewhere()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        changed = checkSystemText(s);
        s.open = true;
        s.openWindow = window;
        s.openThread = GetCurrentThreadId();
        s.ownerless = false;
        s.changed = false;
        s.checkWaiting = false;
    }
    if (changed) tellListeners(false);
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& s = state();
    bool changed, checkWaiting;
    std::u16string text;
    {
        std::lock_guard guard(s.lock);
        if (!openedHere(s)) return FALSE;
        s.open = false;
        s.openWindow = 0;
        s.openThread = 0;
        changed = std::exchange(s.changed, false);
        checkWaiting = std::exchange(s.checkWaiting, false) && !changed;
        if (changed) {
            auto it = s.formats.find(CF_UNICODETEXT);
            if (it != s.formats.end()) text = globalBlockText(it->second).value_or(std::u16string());
            s.systemText = text;
            s.systemTextKnown = true;
            driver().setClipboardText(text);
        }
    }
    if (changed) tellListeners(true);
    if (checkWaiting) checkWhileClosed();
    return TRUE;
}

BOOL EmptyClipboard() {
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    if (!openedHere(s)) return FALSE;
    freeFormats(s);
    s.ours = true;
    s.owner = s.openWindow;
    s.ownerless = s.openWindow == 0;
    s.changed = true;
    ++s.sequence;
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL block) {
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    if (!openedHere(s)) return 0;
    if (s.ownerless) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    if (!block || (GlobalFlags(block) & GMEM_INVALID_HANDLE)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Without emptying, another program's text stays beside ours.
    keepForeignText(s);
    s.ours = true;
    HGLOBAL& slot = s.formats[format];
    if (slot && slot != block) GlobalFree(slot);
    slot = block;
    s.changed = true;
    ++s.sequence;
    return block;
}

HGLOBAL GetClipboardData(UINT format) {
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    if (!openedHere(s)) return 0;
    if (format == CF_UNICODETEXT) keepForeignText(s);
    auto it = s.formats.find(format);
    return it == s.formats.end() ? 0 : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    checkWhileClosed();
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    if (s.formats.count(format)) return TRUE;
    return !s.ours && format == CF_UNICODETEXT && s.systemText ? TRUE : FALSE;
}

DWORD GetClipboardSequenceNumber() {
    checkWhileClosed();
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    return s.sequence;
}

HWND GetClipboardOwner() {
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    return s.owner;
}

HWND GetOpenClipboardWindow() {
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    return s.openWindow;
}

void clipboardChangedElsewhere() {
    checkWhileClosed();
}

void resetClipboard() {
    ClipboardState& s = state();
    std::lock_guard guard(s.lock);
    freeFormats(s);
    s.open = s.ownerless = s.ours = s.systemTextKnown = s.changed = s.checkWaiting = false;
    s.openWindow = s.owner = 0;
    s.openThread = 0;
    s.systemText.reset();
}

} // namespace host

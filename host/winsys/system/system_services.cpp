/*
 * Looks up host functions by library and procedure name, and supplies the small window services
 * behind some of them. Those services record what callers ask for: attribute bytes per window,
 * clipboard listeners and session windows, kept in one Services object under one lock. The query
 * functions at the end let the host read these records back, and postSessionChange sends a message
 * to the session windows.
 */
#include "host/winsys/system_services.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "host/dsound/dsound.h"
#include "host/shell/special_folders.h"
#include "host/winsys/libraries.h"
#include "host/winsys/messages.h"
#include "host/winsys/monitors.h"
#include "host/winsys/registry.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

struct Services {
    std::mutex lock;
    std::map<std::pair<HWND, DWORD>, std::vector<uint8_t>> attributes;
    std::set<HWND> clipboardListeners;
    std::set<HWND> sessionWindows;
};

Services& services() {
    static Services s;
    return s;
}

constexpr LPARAM currentSessionId = 1;

HRESULT dwmIsCompositionEnabled(BOOL* enabled) {
    if (!enabled) return E_INVALIDARG;
    *enabled = TRUE;
    return S_OK;
}

HRESULT dwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size) {
    if (!IsWindow(window)) return E_HANDLE;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::lock_guard guard(services().lock);
    // Keyed by window and attribute, so a second call replaces the bytes of the first. They are
    // copied without looking at their meaning, and null data stores an empty value whatever size
    // says.
    services().attributes[{window, attribute}].assign(bytes, bytes + (bytes ? size : 0));
    return S_OK;
}

// Adds or removes a window in one of the registration sets; fails for a window that is gone.
BOOL changeRegistration(std::set<HWND> Services::*set, HWND window, bool add) {
    if (!IsWindow(window)) return FALSE;
    std::lock_guard guard(services().lock);
    // The member pointer picks the set, so both kinds of registration share this code.
    auto& windows = services().*set;
    // Registering twice, or removing a window that was not registered, gives FALSE and changes
    // nothing.
    if (add) return windows.insert(window).second ? TRUE : FALSE;
    return windows.erase(window) ? TRUE : FALSE;
}

BOOL addClipboardFormatListener(HWND window) {
    return changeRegistration(&Services::clipboardListeners, window, true);
}
BOOL removeClipboardFormatListener(HWND window) {
    return changeRegistration(&Services::clipboardListeners, window, false);
}
BOOL wtsRegisterSessionNotification(HWND window, DWORD) {
    return changeRegistration(&Services::sessionWindows, window, true);
}
BOOL wtsUnRegisterSessionNotification(HWND window) {
    return changeRegistration(&Services::sessionWindows, window, false);
}

bool registered(std::set<HWND> Services::*set, HWND window) {
    std::lock_guard guard(services().lock);
    return (services().*set).count(window) != 0;
}

} // namespace

// Compares exactly: the library must come in lowercase and without extension, as in the table, and
// the name must match in case. The result has lost its real type and must be cast back to it
// before the call. Null means the pair is not in the table.
FARPROC builtInProcedure(const std::u16string& library, const char* name) {
    struct Entry {
        const char16_t* library;
        const char* name;
        FARPROC procedure;
    };
    static const Entry entries[] = {
        {u"advapi32", "RegSaveKeyExW", reinterpret_cast<FARPROC>(&RegSaveKeyExW)},
        {u"dsound", "DirectSoundCreate8", reinterpret_cast<FARPROC>(&DirectSoundCreate8)},
        {u"dwmapi", "DwmIsCompositionEnabled", reinterpret_cast<FARPROC>(&dwmIsCompositionEnabled)},
        {u"dwmapi", "DwmSetWindowAttribute", reinterpret_cast<FARPROC>(&dwmSetWindowAttribute)},
        {u"shell32", "SHGetPathFromIDListW", reinterpret_cast<FARPROC>(&SHGetPathFromIDListW)},
        {u"user32", "AddClipboardFormatListener", reinterpret_cast<FARPROC>(&addClipboardFormatListener)},
        {u"user32", "RemoveClipboardFormatListener", reinterpret_cast<FARPROC>(&removeClipboardFormatListener)},
        {u"user32", "GetMonitorInfoA", reinterpret_cast<FARPROC>(&GetMonitorInfoA)},
        {u"user32", "EnumDisplayMonitors", reinterpret_cast<FARPROC>(&EnumDisplayMonitors)},
        {u"wtsapi32", "WTSRegisterSessionNotification", reinterpret_cast<FARPROC>(&wtsRegisterSessionNotification)},
        {u"wtsapi32", "WTSUnRegisterSessionNotification", reinterpret_cast<FARPROC>(&wtsUnRegisterSessionNotification)},
    };
    for (const Entry& e : entries)
        if (library == e.library && std::strcmp(name, e.name) == 0) return e.procedure;
    return nullptr;
}

// An attribute never set and one set with null data both give an empty vector. The result is a
// copy, so it stays valid after the lock is released.
std::vector<uint8_t> windowAttribute(HWND window, DWORD attribute) {
    std::lock_guard guard(services().lock);
    auto it = services().attributes.find({window, attribute});
    return it == services().attributes.end() ? std::vector<uint8_t>{} : it->second;
}

bool isClipboardFormatListener(HWND window) {
    return registered(&Services::clipboardListeners, window);
}

std::vector<HWND> clipboardFormatListeners() {
    std::lock_guard guard(services().lock);
    return {services().clipboardListeners.begin(), services().clipboardListeners.end()};
}

bool isSessionNotificationRegistered(HWND window) {
    return registered(&Services::sessionWindows, window);
}

void postSessionChange(WPARAM code) {
    std::set<HWND> windows;
    {
        std::lock_guard guard(services().lock);
        // Posting from a copy keeps the lock free while PostMessageW runs; a window that registers
        // after the copy misses this message.
        windows = services().sessionWindows;
    }
    for (HWND window : windows) PostMessageW(window, WM_WTSSESSION_CHANGE, code, currentSessionId);
}

} // namespace host

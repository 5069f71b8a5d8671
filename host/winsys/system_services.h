#pragma once
// The built-in stand-ins of optional system services, reached through the library table: the
// desktop window manager, clipboard-format listeners, session-change notifications and the
// monitor calls (host/winsys/monitors.h). They keep what the program asked of them so that
// tests can see it, and tests inject session changes. The table also holds the sound service's
// create function (host/dsound/dsound.h), the registry's extended save and the shell's path of
// an item-ID list.
#include <string>
#include <vector>

#include "host/winsys/types.h"

namespace host {

// The library table's source: a stand-in's entry point by library (folded, without ".dll") and name.
using FARPROC = void (*)();
FARPROC builtInProcedure(const std::u16string& library, const char* name);

// Entry-point shapes, for casting what GetProcAddress gives.
using DwmIsCompositionEnabledProc = HRESULT (*)(BOOL* enabled);
using DwmSetWindowAttributeProc = HRESULT (*)(HWND window, DWORD attribute, const void* data, DWORD size);
using ClipboardFormatListenerProc = BOOL (*)(HWND window);
using WTSRegisterSessionNotificationProc = BOOL (*)(HWND window, DWORD flags);
using WTSUnRegisterSessionNotificationProc = BOOL (*)(HWND window);

// Session-change codes (wParam of WM_WTSSESSION_CHANGE).
constexpr WPARAM WTS_SESSION_LOCK = 7;
constexpr WPARAM WTS_SESSION_UNLOCK = 8;
constexpr DWORD NOTIFY_FOR_THIS_SESSION = 0;

// The bytes last set for a window's attribute; empty when none was set.
std::vector<uint8_t> windowAttribute(HWND window, DWORD attribute);
bool isClipboardFormatListener(HWND window);
// The windows registered for WM_CLIPBOARDUPDATE.
std::vector<HWND> clipboardFormatListeners();
bool isSessionNotificationRegistered(HWND window);
// Posts WM_WTSSESSION_CHANGE with the code to every registered window.
void postSessionChange(WPARAM code);

} // namespace host

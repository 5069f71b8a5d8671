#pragma once
// One message queue per thread. Posted messages come first, then input, then the quit message;
// a message posted from another thread wakes the queue's thread, also when it waits in the
// driver. Sending is a direct call of the window procedure on the window's own thread.
#include "host/winsys/types.h"

namespace host {

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int32_t exitCode);
// 0 when the message is the quit message, -1 when the window filter names no window.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A send that does not wait: a direct call on the window's thread, a posting from elsewhere.
BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Key downs post their characters (WM_CHAR, WM_SYSCHAR after WM_SYSKEYDOWN) with the key's
// lParam; the characters come from the driver. Keypad digits typed with Alt held make none; the
// release of Alt after them posts the code's character with Alt's scan code and the transition
// bit. TRUE for the four key messages (keyboard.h).
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
// Numbers from 0xC000 up, the same for the same name (case-insensitive); 0 for an empty name.
UINT RegisterWindowMessageW(const char16_t* name);

// The calling thread's queue comes into being on first use; creating a window makes it.
void ensureMessageQueue();
// Removes the messages of a window that is gone from every queue.
void discardWindowMessages(HWND window);
// Input from the driver, into the queue of the window's thread; a disabled window, or a window
// inside one, takes none.
void queueInputMessage(const MSG& message);
// Milliseconds of the message clock, as MSG::time gives them.
DWORD messageTime();

} // namespace host

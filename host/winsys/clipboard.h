#pragma once
// The clipboard: one window at a time opens it; emptying it makes the opener its owner, and
// SetClipboardData hands a global memory block over to it. Every change raises the sequence
// number, and closing a change tells the clipboard-format listeners with WM_CLIPBOARDUPDATE.
// Beneath it the driver's system clipboard carries text between programs: the text we close a
// change with goes there, and while another program owns the clipboard CF_UNICODETEXT is made
// from the system's text. Other formats stay inside the process and are dropped when another
// program takes the clipboard, which is seen when the driver tells of a change or, as the
// driver may not tell, when the system's text differs from the one last known.
#include "host/kernel/global_memory.h"
#include "host/winsys/types.h"

namespace host {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;

constexpr uint32_t ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Fails with ERROR_ACCESS_DENIED while another window, thread or program holds it open; the
// window that holds it may open it again (it stays open until one CloseClipboard). A window
// that is gone gives ERROR_INVALID_WINDOW_HANDLE. Opened for no window, the clipboard takes no
// data once emptied, as it then has no owner.
BOOL OpenClipboard(HWND window);
// ERROR_CLIPBOARD_NOT_OPEN unless the calling thread has it open.
BOOL CloseClipboard();
// Frees every block; the opening window becomes the owner.
BOOL EmptyClipboard();
// The block belongs to the clipboard from now on, replacing the format's previous block, which
// is freed. 0 when the clipboard is not open here or has no owner, and for a handle that names no
// block (there is no delayed rendering).
HGLOBAL SetClipboardData(UINT format, HGLOBAL block);
// The format's block, which stays the clipboard's; 0 when it has none or is not open here.
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
DWORD GetClipboardSequenceNumber();
// The owner, 0 while another program owns the clipboard; the window that has it open.
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// The driver saw the system clipboard change, perhaps through another program; on its thread.
void clipboardChangedElsewhere();
// Tests: closes the clipboard, frees its blocks and forgets the system's text.
void resetClipboard();

} // namespace host

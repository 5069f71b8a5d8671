#pragma once
// Subclassing: a window's procedure is replaced by one shared procedure that passes every
// message to a handler kept in a process-wide list, and the previous procedure comes back when
// the window is destroyed or the subclassing is undone. When foreign code has subclassed the
// window over ours meanwhile, our record stays and forwards to the procedure it replaced until
// the foreign procedure is gone or the window no longer exists. Main thread only.
#include <cstdint>

#include "host/winsys/types.h"
#include "platform/system/notification_hub.h"

namespace zt {

// The handler answers every message; it passes on those it does not answer itself (to the saved
// procedure or a default one). Answers the procedure it replaced. The window must exist.
host::WNDPROC subclassWindow(host::HWND window, RouteHandler handler);
// savedProcedure is what subclassWindow answered; nothing happens for a window without a record.
void unsubclassWindow(host::HWND window, RouteHandler handler, host::WNDPROC savedProcedure);
// The shared procedure.
host::LRESULT subclassedWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);

// The records in the list, for tests and diagnostics.
int32_t subclassRecordCount();
// Module end: frees the records of windows that never came back to us.
void finishSubclassing();

} // namespace zt

// The backend windows' class, their background brush and the module's start and end.
#include "platform/windows/win32/window_class.h"
#include "foundation/core/errors.h"
#include "foundation/threads/sync.h"
#include "gui/services/accent_color.h"
#include "host/gdi/brushes.h"
#include "host/gdi/cursors.h"
#include "host/winsys/libraries.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/windows.h"
#include "platform/platform_texts.h"
#include "platform/system/notification_hub.h"
#include "platform/system/platform_api.h"
#include "platform/windows/win32/win32_window_backend.h"

namespace zt {

using namespace host;

// Both numbers are 0 until initWin32WindowUnit obtains them; the window procedure compares
// incoming messages with them.
int32_t destroyLaterMessage = 0;
UINT taskbarButtonCreatedMessage = 0;

namespace {

// Cleared whenever the class is unregistered, so that the next window creation registers it again.
bool classRegistered = false;
HBRUSH backgroundBrush = 0;
RgbTriple brushColour;
CriticalSection* creation = nullptr;

// A live backend window of the class, to change the class through; 0 when there is none.
HWND anyBackendWindow() {
    // Class data can only be changed through a window handle, so the search skips backends whose
    // window has not been made.
    for (NativeWindow* w = firstNativeWindow(); w; w = w->next)
        if (auto* backend = dynamic_cast<Win32WindowBackend*>(w->backend()); backend && backend->hasWindow())
            return backend->windowHandle();
    return 0;
}

} // namespace

Color windowBackgroundColour() {
    return colorFromRgbTriple(windowColour(), 255);
}

RgbTriple windowColour() {
    RgbTriple accent;
    if (!accentColor(accent)) {
        accent = rgbTripleFromColorRef(GetSysColor(COLOR_BTNFACE));
        setAccentColor(accent);
    }
    return accent;
}

// The unit owns the brush and may replace it on a later call, so callers neither delete it nor
// keep it across colour changes.
HBRUSH windowBackgroundBrush() {
    const RgbTriple colour = windowColour();
    if (backgroundBrush && colour == brushColour) return backgroundBrush;
    const HBRUSH previous = backgroundBrush;
    backgroundBrush = CreateSolidBrush(rgbTripleToColorRef(colour));
    brushColour = colour;
    // The class keeps the brush it names: it gets the new one, or is registered anew with it.
    if (classRegistered) {
        if (const HWND window = anyBackendWindow())
            SetClassLongPtrW(window, GCLP_HBRBACKGROUND, static_cast<LONG_PTR>(backgroundBrush));
        else if (platformApi->unregisterClass(win32WindowTexts.windowClass, GetModuleHandleW(nullptr)))
            classRegistered = false;
    }
    // The old brush is deleted after the class has received the new one; earlier, live windows
    // would erase their background with a deleted brush.
    if (previous) DeleteObject(previous);
    return backgroundBrush;
}

void registerWin32WindowClass() {
    // A changed window colour reaches the class, or unregisters it to be registered anew.
    const HBRUSH brush = windowBackgroundBrush();
    // Tested after the brush call, because that call can clear the flag.
    if (classRegistered) return;
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = Win32WindowBackend::classProc;
    record.hInstance = module;
    // The zero sizes with LR_DEFAULTSIZE ask for the system's icon size. LR_SHARED leaves the icon
    // to the system, so nothing here destroys it.
    record.hIcon = LoadImageW(module, win32WindowTexts.iconResource, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
    record.hCursor = LoadCursorW(0, reinterpret_cast<const char16_t*>(IDC_ARROW));
    record.hbrBackground = brush;
    record.lpszClassName = win32WindowTexts.windowClass;
    // The error leaves the flag false, so another creation tries again.
    if (!platformApi->registerClass(record)) raiseLastOSError();
    classRegistered = true;
}

// Valid only between initWin32WindowUnit and finishWin32WindowUnit, as the pointer is null outside
// them.
CriticalSection& creationLock() {
    return *creation;
}

void initWin32WindowUnit() {
    taskbarButtonCreatedMessage = platformApi->registerWindowMessage(win32WindowTexts.taskbarButtonCreated);
    destroyLaterMessage = notificationHub->newChannel();
    creation = new CriticalSection;
    // Set last: from here on backends can be created, and they depend on the messages and the lock
    // above.
    setWindowBackendFactory(Win32WindowBackend::setup);
}

void finishWin32WindowUnit() {
    // The system refuses to unregister a class that still has windows; the flag then stays true.
    if (classRegistered && platformApi->unregisterClass(win32WindowTexts.windowClass, GetModuleHandleW(nullptr)))
        classRegistered = false;
    if (backgroundBrush) DeleteObject(backgroundBrush);
    backgroundBrush = 0;
    RefCountedObject::free(creation);
    creation = nullptr;
}

} // namespace zt

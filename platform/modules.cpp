#include "platform/modules.h"

#include "drawing/fallback/font_fallback_manager.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/file_requests.h"
#include "platform/display/monitor_list.h"
#include "platform/files/special_folders.h"
#include "platform/icons/shell_icon_service.h"
#include "platform/input/cursors.h"
#include "platform/input/pointer_input.h"
#include "platform/loop/application.h"
#include "platform/loop/session_lock.h"
#include "platform/loop/timers.h"
#include "platform/registry/classes_root.h"
#include "platform/registry/registry_key.h"
#include "platform/registry/user_registry_store.h"
#include "platform/shell/shell_namespace.h"
#include "platform/system/font_fallback_start.h"
#include "platform/system/notification_hub.h"
#include "platform/system/os_version.h"
#include "platform/system/platform_api.h"
#include "platform/system/screen_saver.h"
#include "platform/windows/hidden_tool_window.h"
#include "platform/windows/native_window.h"
#include "platform/windows/rendered_native_window.h"
#include "platform/windows/subclassing.h"
#include "platform/windows/win32/win32_window_backend.h"
#include "platform/windows/win32/window_canvas.h"

namespace zt {

const ModuleList& platformModules() {
    static const ModuleList modules{
        // The version decides paths that the modules after it take.
        {"osVersion", readOsVersion, releaseOsVersionText},
        {"windowsVersionClass", keepWindowsVersionClass, nullptr},
        // Font fallback chooses its faces by the version class and the user's language.
        {"fontFallback", startPlatformFontFallback, stopFontFallbackModule},
        {"platformApi", initPlatformApi, finishPlatformApi},
        {"notificationHub", createNotificationHub, freeNotificationHub},
        {"application", initApplicationUnit, finishApplicationUnit},
        // Timers and the session monitor hold on to the application, so they end before it.
        {"timers", nullptr, finishTimers},
        {"sessionLock", startSessionLockModule, stopSessionLockModule},
        {"screenSaver", startScreenSaverModule, stopScreenSaverModule},
        {"monitors", startMonitorsModule, stopMonitorsModule},
        {"pointerInput", startPointerInputModule, nullptr},
        // Its icon-file reader loads through imaging's loaders, whose modules start before these.
        {"cursors", startCursorModule, stopCursorModule},
        {"nativeWindows", nullptr, finishNativeWindows},
        {"subclassing", nullptr, finishSubclassing},
        {"hiddenToolWindows", nullptr, finishHiddenToolWindows},
        // The backend of every native window; it ends before the native windows' module.
        {"win32Windows", initWin32WindowUnit, finishWin32WindowUnit},
        // The software painter link; the GPU link starts after it and sits in front.
        {"windowCanvas", initWindowCanvasUnit, finishWindowCanvasUnit},
        {"gpuCheck", startGpuCheckModule, stopGpuCheckModule},
        // A clipboard listener and a timer: it ends before the application and the timers.
        {"clipboard", startClipboardModule, stopClipboardModule},
        {"registryKeys", startRegistryKeyModule, stopRegistryKeyModule},
        {"specialFolders", startSpecialFolderModule, stopSpecialFolderModule},
        // The current user's keys are kept in the roaming application-data folder.
        {"registryStore", startRegistryStoreModule, stopRegistryStoreModule},
        {"shellNamespace", startShellNamespaceModule, stopShellNamespaceModule},
        // The classes root answers file types with icons of the icon library, which the shell
        // icons read with the expanded paths of the special folders and the screen's DPI.
        {"classesRoot", startClassesRootModule, stopClassesRootModule},
        {"shellIcons", startShellIconModule, stopShellIconModule},
        {"fileDialogs", startFileDialogModule, stopFileDialogModule},
    };
    return modules;
}

} // namespace zt

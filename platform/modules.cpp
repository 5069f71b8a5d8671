#include "platform/modules.h"

#include "platform/loop/application.h"
#include "platform/loop/session_lock.h"
#include "platform/loop/timers.h"
#include "platform/system/notification_hub.h"
#include "platform/system/platform_api.h"

namespace zt {

const ModuleList& platformModules() {
    static const ModuleList modules{
        {"platformApi", initPlatformApi, finishPlatformApi},
        {"notificationHub", createNotificationHub, freeNotificationHub},
        {"application", initApplicationUnit, finishApplicationUnit},
        // Timers and the session monitor hold on to the application, so they end before it.
        {"timers", nullptr, finishTimers},
        {"sessionLock", startSessionLockModule, stopSessionLockModule},
    };
    return modules;
}

} // namespace zt

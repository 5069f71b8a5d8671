#include "platform/modules.h"

#include "platform/notification_hub.h"
#include "platform/platform_api.h"

namespace zt {

const ModuleList& platformModules() {
    static const ModuleList modules{
        {"platformApi", initPlatformApi, finishPlatformApi},
        {"notificationHub", createNotificationHub, freeNotificationHub},
    };
    return modules;
}

} // namespace zt

// Under the SDL driver the session's lock is never reported: the monitor keeps the path of a
// system without the notification service, whatever is posted to its window.
#include <gtest/gtest.h>

#include "host/winsys/driver.h"
#include "host/winsys/libraries.h"
#include "host/winsys/sdl/sdl_driver.h"
#include "host/winsys/system_services.h"
#include "platform/loop/application.h"
#include "platform/loop/session_lock.h"

namespace zt {
namespace {

using namespace host;

TEST(SessionLockUnderSdl, TheSessionIsNeverLocked) {
    ASSERT_NE(dynamic_cast<sdl::SdlDriver*>(&driver()), nullptr) << "the SDL driver did not start";
    stopSessionLockModule();
    startSessionLockModule();
    applicationFactory();
    EXPECT_EQ(LoadLibraryW(u"wtsapi32.dll"), 0u);
    EXPECT_FALSE(isSessionLocked());
    EXPECT_FALSE(isSessionNotificationRegistered(platformApplication->hiddenWindow()));
    postSessionChange(WTS_SESSION_LOCK);
    guiApplication->processMessages();
    EXPECT_FALSE(isSessionLocked());
    EXPECT_EQ(libraryLoadCount(u"wtsapi32"), 0);
    stopSessionLockModule();
    startSessionLockModule();
    if (!guiApplication->closed()) guiApplication->shutdown();
    guiApplication->free();
}

} // namespace
} // namespace zt

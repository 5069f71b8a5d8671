/*
 * Posts session changes to the application's window and checks the lock state the monitor reports,
 * with the notification service present and with it hidden. Each test starts the module and the
 * application afresh, asks isSessionLocked once so that a monitor exists, then feeds it codes
 * through deliver and asks again.
 */
#include "platform/loop/session_lock.h"

#include <gtest/gtest.h>

#include "host/winsys/libraries.h"
#include "host/winsys/system_services.h"
#include "platform/loop/application.h"

namespace zt {
namespace {

using namespace host;

class SessionLock : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test meets a monitor of its own, made by its first question.
        stopSessionLockModule();
        startSessionLockModule();
        applicationFactory();
    }
    void TearDown() override {
        stopSessionLockModule();
        startSessionLockModule();
        showAllLibraries();
        if (!guiApplication->closed()) guiApplication->shutdown();
        guiApplication->free();
    }
    // Posting only queues the change, so the messages are processed here before the state is asked
    // for.
    static void deliver(WPARAM code) {
        postSessionChange(code);
        guiApplication->processMessages();
    }
};

TEST_F(SessionLock, FollowsLockAndUnlockUntilTheLoopEnds) {
    EXPECT_FALSE(isSessionLocked());
    EXPECT_TRUE(isSessionNotificationRegistered(platformApplication->hiddenWindow()));
    deliver(WTS_SESSION_LOCK);
    EXPECT_TRUE(isSessionLocked());
    deliver(5); // another session change
    EXPECT_TRUE(isSessionLocked());
    deliver(WTS_SESSION_UNLOCK);
    EXPECT_FALSE(isSessionLocked());
    deliver(WTS_SESSION_LOCK);
    application->terminate();
    // The handle is read before the loop runs, since the checks after the loop still need the
    // window that was registered.
    HWND hidden = platformApplication->hiddenWindow();
    guiApplication->messageLoop();
    EXPECT_FALSE(isSessionNotificationRegistered(hidden));
    EXPECT_EQ(libraryLoadCount(u"wtsapi32"), 0);
    EXPECT_TRUE(isSessionLocked()); // keeps its last state
}

TEST_F(SessionLock, WithoutTheServiceTheSessionIsNeverLocked) {
    for (bool libraryHidden : {true, false}) {
        stopSessionLockModule();
        startSessionLockModule();
        showAllLibraries();
        // The first pass hides the whole library; the second leaves it loadable but hides its
        // registration function. Both must end in the same unlocked state.
        if (libraryHidden)
            setLibraryHidden(u"wtsapi32.dll", true);
        else
            setProcedureHidden(u"wtsapi32.dll", "WTSRegisterSessionNotification", true);
        EXPECT_FALSE(isSessionLocked());
        EXPECT_FALSE(isSessionNotificationRegistered(platformApplication->hiddenWindow()));
        deliver(WTS_SESSION_LOCK);
        EXPECT_FALSE(isSessionLocked()) << libraryHidden;
    }
}

} // namespace
} // namespace zt

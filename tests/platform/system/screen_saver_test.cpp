/*
 * Checks the policy that lets one screen saver run at a time: it reports the start and end of a
 * run to the system, and blocks a run while one is active here or while another process holds the
 * instance lock. The running flag and the host's request counter outlive a test, so teardown
 * clears the flag and requests are counted from a starting value. A forked child process plays the
 * other instance.
 */
#include "platform/system/screen_saver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/core/ref.h"
#include "host/kernel/instance_lock.h"
#include "host/winsys/system_metrics.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

class ScreenSaverTest : public ::testing::Test {
protected:
    void TearDown() override { clearScreenSaverRunning(); }
    Ref<ScreenSaverRunStatePolicy> policy_ = makeRef<ScreenSaverRunStatePolicy>();
    // Requests made to the system since the test began.
    int32_t requests() const { return host::screenSaverRunningRecord().requests - requestsBefore_; }

private:
    // Taken when the fixture is built, before the test body, because the host's counter keeps
    // growing from test to test.
    int32_t requestsBefore_ = host::screenSaverRunningRecord().requests;
};

TEST_F(ScreenSaverTest, TheModuleInstalledThePolicy) {
    EXPECT_NE(dynamic_cast<ScreenSaverRunStatePolicy*>(runStatePolicy()), nullptr);
}

TEST_F(ScreenSaverTest, BeginAndEndTellTheSystemOnce) {
    EXPECT_TRUE(policy_->beginRun());
    // A second begin succeeds without another request, so the count stays at 1. An end without a
    // run returns false and is equally silent.
    EXPECT_TRUE(policy_->beginRun());
    EXPECT_EQ(requests(), 1);
    EXPECT_TRUE(screenSaverRunning);
    EXPECT_TRUE(host::screenSaverRunningRecord().running);
    EXPECT_TRUE(policy_->isRunBlocked());

    EXPECT_TRUE(policy_->endRun());
    EXPECT_EQ(requests(), 2);
    EXPECT_FALSE(screenSaverRunning);
    EXPECT_FALSE(host::screenSaverRunningRecord().running);
    EXPECT_FALSE(policy_->endRun());
    EXPECT_EQ(requests(), 2);
    clearScreenSaverRunning();
    EXPECT_EQ(requests(), 2);
}

TEST_F(ScreenSaverTest, ModuleEndClearsTheFlag) {
    runStatePolicy()->beginRun();
    // The two requests are the begin and the end sent by stopping the module. It is started again
    // afterwards so that later tests find the policy installed.
    stopScreenSaverModule();
    EXPECT_FALSE(screenSaverRunning);
    EXPECT_FALSE(host::screenSaverRunningRecord().running);
    EXPECT_EQ(requests(), 2);
    startScreenSaverModule();
}

// Another process holding the program's instance lock, from the moment it is made until it goes.
class SecondInstance {
public:
    explicit SecondInstance(const std::string& lockFile) {
        // The child reports over `ready` whether it got the lock, then waits on `release` until
        // the parent closes its end.
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            // Only plain system calls between fork and exit.
            ::close(ready[0]);
            ::close(release[1]);
            // LOCK_NB makes a lock that is already taken fail at once instead of hanging the
            // child. The lock lasts as long as this descriptor, so leaving the process frees it.
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            (void)!::write(ready[1], &held, 1);
            // The read returns at end of file, once the parent's write end is closed. That needs
            // the child's own copy of release[1] closed as above, or it would wait forever.
            char go;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char held = 0;
        // Blocks until the child has answered, so the lock is settled when the constructor
        // returns. A child that dies early gives end of file and leaves held_ false.
        held_ = ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~SecondInstance() { end(); }
    bool held() const { return held_; }
    void end() {
        if (child_ <= 0) return;
        ::close(releaseFd_);
        ::waitpid(child_, nullptr, 0);
        // Waiting for the child first guarantees that its lock is gone when end() returns. The
        // zero turns the destructor's later call into a no-op.
        child_ = 0;
    }

private:
    pid_t child_ = 0;
    int releaseFd_ = -1;
    bool held_ = false;
};

TEST_F(ScreenSaverTest, AnotherInstanceBlocksTheRun) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> savedRuntime = runtime ? std::optional<std::string>(runtime) : std::nullopt;
    // A private runtime folder keeps the lock file apart from those of real program instances.
    test::TempFolder folder;
    ::chmod(folder.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    const host::HANDLE savedMutex = instanceMutex;

    // Created before this process opens the lock, so that the child is the one holding it.
    SecondInstance other(folder.file("zoetrope-test-instance"));
    ASSERT_TRUE(other.held());
    instanceMutex = host::OpenInstanceLock("zoetrope-test-instance");
    // Opening still yields a valid handle although the lock is held elsewhere; the policy is what
    // finds the run blocked.
    ASSERT_GT(instanceMutex, 0);
    EXPECT_FALSE(screenSaverRunning);
    EXPECT_TRUE(policy_->isRunBlocked());
    other.end();
    // The lock is free again: this process takes it over.
    EXPECT_FALSE(policy_->isRunBlocked());
    // Asking whether a run is blocked sends nothing to the system, whatever the answer.
    EXPECT_EQ(requests(), 0);

    // Closed before the saved handle goes back, since the global is the only place that holds the
    // test's handle.
    host::CloseInstanceLock(instanceMutex);
    instanceMutex = savedMutex;
    if (savedRuntime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace zt

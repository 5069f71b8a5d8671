/*
 * Checks a lock between processes that is kept as a file in the folder named by XDG_RUNTIME_DIR.
 * One process opens the lock, tries it and closes it, while forked children try the same name and
 * report through their exit codes. The refusals are covered as well: folders with too wide a mode,
 * names that are no plain file name, and symbolic links.
 */
#include "host/kernel/instance_lock.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace host {
namespace {

// Points XDG_RUNTIME_DIR at a private temporary folder for the test's length.
class RuntimeFolder {
public:
    // The mode is set to 0700 because OpenInstanceLock refuses a folder that others can enter.
    RuntimeFolder()
        : saved_(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "") {
        ::chmod(folder_.path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
    }
    // The variable is put back before folder_ is destroyed, since members go after the
    // destructor's body.
    ~RuntimeFolder() {
        if (saved_.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }
    const std::string& path() const { return folder_.path(); }

private:
    zt::test::TempFolder folder_;
    std::string saved_;
};

// Runs body in a child process and answers its exit code.
int inChild(int (*body)()) {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, so the child does
    // not run or print them a second time.
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which matches no expected exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int childSeesLockHeld() {
    const HANDLE lock = OpenInstanceLock("zoetrope-test-lock");
    return lock > 0 && TryInstanceLock(lock) == InstanceLockState::heldElsewhere ? 0 : 1;
}

int childTakesFreeLock() {
    const HANDLE lock = OpenInstanceLock("zoetrope-test-lock");
    return TryInstanceLock(lock) == InstanceLockState::held ? 0 : 1;
}

TEST(InstanceLock, ASecondProcessSeesItHeldUntilTheHolderLetsGo) {
    RuntimeFolder runtime;
    const HANDLE lock = OpenInstanceLock("zoetrope-test-lock");
    ASSERT_GT(lock, 0);
    EXPECT_EQ(TryInstanceLock(lock), InstanceLockState::held);
    // Trying again while already holding the lock still answers held.
    EXPECT_EQ(TryInstanceLock(lock), InstanceLockState::held);
    EXPECT_EQ(inChild(childSeesLockHeld), 0);
    CloseInstanceLock(lock);
    EXPECT_EQ(inChild(childTakesFreeLock), 0);
    // The file outlasts the closing of the lock, readable and writable by its owner alone.
    struct stat st;
    ASSERT_EQ(::stat((runtime.path() + "/zoetrope-test-lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceLock, RefusesFoldersOthersCanEnterAndNamesThatAreNoFileName) {
    RuntimeFolder runtime;
    EXPECT_EQ(OpenInstanceLock("../escape"), 0);
    EXPECT_EQ(OpenInstanceLock(""), 0);
    ::chmod(runtime.path().c_str(), 0755);
    EXPECT_EQ(OpenInstanceLock("zoetrope-test-lock"), 0);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(OpenInstanceLock("zoetrope-test-lock"), 0);
    EXPECT_EQ(TryInstanceLock(0), InstanceLockState::failed);
    // A link planted in place of the lock file is not followed.
    ::chmod(runtime.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The folder's mode and the variable are valid again by now, so the link is the one reason
    // left for a refusal.
    std::filesystem::create_symlink("/etc/passwd", runtime.path() + "/planted");
    EXPECT_EQ(OpenInstanceLock("planted"), 0);
}

} // namespace
} // namespace host

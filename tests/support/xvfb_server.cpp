#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace zt::test {

namespace {

void stopProcess(int& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Starts a program by argument vector with its error output silenced.
int spawnQuietly(const char* const* argv, posix_spawn_file_actions_t& actions) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

} // namespace

void XvfbServer::stop() {
    stopProcess(windowManagerPid_);
    if (pid_ <= 0) return;
    stopProcess(pid_);
    unsetenv("DISPLAY");
}

bool XvfbServer::startWindowManager() {
    if (pid_ <= 0) return false;
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    windowManagerPid_ = spawnQuietly(argv, actions);
    return windowManagerPid_ > 0;
}

// Servers that pick the lowest free number themselves (-displayfd alone) race each other and the
// servers of other programs when many start at once. Each process starts from a number of its
// own instead and moves on while a number is taken.
bool XvfbServer::startUnlessDisplaySet() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    const int first = 100 + getpid() % 20000;
    for (int number = first; number < first + 50; ++number)
        if (startOn(number)) return true;
    return false;
}

bool XvfbServer::startOn(int number) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The server writes its display number to the pipe once it takes connections; one that
    // cannot have the number ends without writing. Without -noreset it would start over whenever
    // its last client leaves, which under load takes long enough for the window manager and the
    // tests to miss it.
    const std::string fd = std::to_string(fds[1]), name = ":" + std::to_string(number);
    const std::string size = std::to_string(screen_.width) + "x" + std::to_string(screen_.height) + "x24";
    const std::string dpi = std::to_string(screen_.dpi);
    const char* argv[] = {"Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen",  "0",    size.c_str(),
                          "-dpi", dpi.c_str(),  "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int pid = spawnQuietly(argv, actions);
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return false;
    }
    std::string reported;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') reported += c;
    close(fds[0]);
    if (reported != std::to_string(number)) {
        stopProcess(pid);
        return false;
    }
    pid_ = pid;
    setenv("DISPLAY", name.c_str(), 1);
    return true;
}

} // namespace zt::test

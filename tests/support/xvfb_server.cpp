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

bool XvfbServer::startUnlessDisplaySet() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The server writes its display number to the pipe once it takes connections.
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                          "1920x1080x24", "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int pid = spawnQuietly(argv, actions);
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return false;
    }
    pid_ = pid;
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

} // namespace zt::test

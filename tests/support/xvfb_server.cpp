#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zt::test {

namespace {

void stopProcess(int& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Starts a program by argument vector with its input and output on /dev/null (keeping open only
// the descriptor kept, -1 for none); the kernel ends it when this process ends. A test that dies
// on a sanitizer's report runs no tear-down, and a server left running would hold the output the
// test runner reads to its end, so that the runner waits for it until its time-out.
int spawnQuietly(const char* const* argv, int kept = -1) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid > 0 ? pid : -1;
    // Only calls that are safe between fork and exec in a process with threads.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
        if (fd != kept) close(fd);
    execvp(argv[0], const_cast<char**>(argv));
    _exit(127);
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
    windowManagerPid_ = spawnQuietly(argv);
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
    int pid = spawnQuietly(argv, fds[1]);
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

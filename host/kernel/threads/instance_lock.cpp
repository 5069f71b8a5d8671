#include "host/kernel/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/kernel/errors.h"

namespace host {

namespace {

// The runtime folder only when it is a folder of this user that nobody else may enter.
bool privateRuntimeFolder(std::string& folder) {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (!value || *value != '/') return false;
    struct stat st;
    if (::stat(value, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return false;
    folder = value;
    return true;
}

} // namespace

HANDLE OpenInstanceLock(const std::string& name) {
    std::string folder;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        !privateRuntimeFolder(folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const int fd = ::open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setLastErrorFromErrno(errno);
        return 0;
    }
    // Made by this process, the mutex starts owned by it; made elsewhere, it is only opened.
    TryInstanceLock(fd);
    return fd;
}

InstanceLockState TryInstanceLock(HANDLE lock) {
    if (lock <= 0) return InstanceLockState::failed;
    int result;
    do {
        result = ::flock(static_cast<int>(lock), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return InstanceLockState::held;
    if (errno == EWOULDBLOCK) return InstanceLockState::heldElsewhere;
    setLastErrorFromErrno(errno);
    return InstanceLockState::failed;
}

void CloseInstanceLock(HANDLE lock) {
    if (lock > 0) ::close(static_cast<int>(lock));
}

} // namespace host

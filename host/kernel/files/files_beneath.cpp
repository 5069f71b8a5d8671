#include "host/kernel/files_beneath.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"

namespace host {

namespace {

std::atomic<bool> resolutionHidden{false};
// Set once the system answered that it has no openat2, so that later opens go straight to the walk.
std::atomic<bool> resolutionMissing{false};

constexpr int fileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

HANDLE failWith(uint32_t code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

HANDLE failWithErrno(int err) {
    setLastErrorFromErrno(err);
    return INVALID_HANDLE_VALUE;
}

// The components that name a step; false for a ".." component.
bool splitComponents(const std::string& name, std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return true;
}

// The descriptor, or -1 with err set; err ENOSYS (or a refusal of the call itself) asks for the walk.
int openResolved(int root, const std::string& name, int& err) {
    open_how how{};
    how.flags = fileFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, name.c_str(), &how, sizeof how);
    err = fd < 0 ? errno : 0;
    return static_cast<int>(fd);
}

bool isWalkRequest(int err) {
    // ENOSYS: no such call; EPERM: a system-call filter refused it; E2BIG: an older layout of
    // open_how. The walk refuses more than the call would, so falling back is never less safe.
    return err == ENOSYS || err == EPERM || err == E2BIG;
}

// The descriptor, or -1 with code set.
int openByWalk(int root, const std::vector<std::string>& parts, uint32_t& code) {
    Descriptor folder;
    int at = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // O_PATH with O_NOFOLLOW gives the link itself, so a link is seen, never followed.
        const int next = ::openat(at, parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            code = setLastErrorFromErrno(errno);
            return -1;
        }
        folder.reset(next);
        struct stat st;
        if (::fstat(next, &st) != 0) {
            code = setLastErrorFromErrno(errno);
            return -1;
        }
        if (S_ISLNK(st.st_mode)) {
            code = ERROR_STOPPED_ON_SYMLINK;
            return -1;
        }
        if (!S_ISDIR(st.st_mode)) {
            code = ERROR_PATH_NOT_FOUND;
            return -1;
        }
        at = next;
    }
    const int fd = ::openat(at, parts.back().c_str(), fileFlags | O_NOFOLLOW);
    if (fd < 0) code = errno == ELOOP ? ERROR_STOPPED_ON_SYMLINK : setLastErrorFromErrno(errno);
    return fd;
}

} // namespace

HANDLE OpenFileBeneathW(const char16_t* folder, const char16_t* name, uint32_t access, uint32_t share) {
    if (access != GENERIC_READ) return failWith(ERROR_INVALID_PARAMETER);
    if (!folder || !*folder || !name || !*name) return failWith(ERROR_PATH_NOT_FOUND);
    const std::string nativeFile = nativeName(name);
    if (nativeFile.front() == '/') return failWith(ERROR_INVALID_NAME);
    std::vector<std::string> parts;
    if (!splitComponents(nativeFile, parts)) return failWith(ERROR_INVALID_NAME);
    if (parts.empty()) return failWith(ERROR_PATH_NOT_FOUND);

    Descriptor root(::open(nativeName(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) return failWithErrno(errno == ENOENT ? ENOTDIR : errno);

    int fd = -1;
    bool walk = resolutionHidden.load() || resolutionMissing.load();
    if (!walk) {
        std::string joined;
        for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
        int err = 0;
        fd = openResolved(root.get(), joined, err);
        if (fd < 0 && isWalkRequest(err)) {
            if (err == ENOSYS) resolutionMissing = true;
            walk = true;
        } else if (fd < 0) {
            // EXDEV: the name left the folder through a link; ELOOP: a magic link or a link loop.
            if (err == EXDEV || err == ELOOP) return failWith(ERROR_STOPPED_ON_SYMLINK);
            return failWithErrno(err);
        }
    }
    if (walk) {
        uint32_t code = ERROR_SUCCESS;
        fd = openByWalk(root.get(), parts, code);
        if (fd < 0) return failWith(code);
    }
    Descriptor file(fd);
    struct stat st;
    if (::fstat(file.get(), &st) != 0) return failWithErrno(errno);
    if (!S_ISREG(st.st_mode)) return failWith(ERROR_ACCESS_DENIED);
    return adoptOpenedDescriptor(file.release(), access, share, false);
}

void setBeneathResolutionHidden(bool hidden) {
    resolutionHidden = hidden;
}

} // namespace host

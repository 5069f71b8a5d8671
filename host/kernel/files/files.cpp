/*
 * Carries Windows-style file calls over to POSIX descriptors, with the descriptor number itself as
 * the handle. CreateFileW opens the file and hands it to adoptOpenedDescriptor, which compares
 * share modes with the openFiles table under openFilesLock and then records the new file.
 * CloseHandle takes the record out again. Handles from openFileObject are returned without
 * entering the table, so they play no part in share checks.
 */
#include "host/kernel/files.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "host/kernel/reparse_points.h"
#include "host/kernel/sync.h"

namespace host {

namespace {

// Device and inode identify the file, so opens of one file through different names or links still
// meet in the share check.
struct OpenFile {
    HANDLE handle;
    dev_t device;
    ino_t inode;
    uint32_t access;
    uint32_t share;
};

// The share modes of the files this process holds open.
std::mutex openFilesLock;
std::vector<OpenFile> openFiles;

bool fail(int err) {
    setLastErrorFromErrno(err);
    return false;
}

// A handle outside the descriptor range becomes -1, so the system call fails instead of acting on
// whatever descriptor the narrowed number would hit.
int descriptor(HANDLE file) {
    return file >= 0 && file <= INT32_MAX ? static_cast<int>(file) : -1;
}

} // namespace

// The check runs both ways: the new access against what the holder shares, and the held access
// against what the newcomer shares. If a file is held with GENERIC_READ and FILE_SHARE_READ, a
// GENERIC_WRITE open conflicts, and so does a GENERIC_READ open that shares nothing.
bool shareConflict(uint32_t heldAccess, uint32_t heldShare, uint32_t access, uint32_t share) {
    const auto denies = [](uint32_t wanted, uint32_t shared) {
        return ((wanted & GENERIC_READ) && !(shared & FILE_SHARE_READ)) ||
               ((wanted & GENERIC_WRITE) && !(shared & FILE_SHARE_WRITE));
    };
    return denies(access, heldShare) || denies(heldAccess, share);
}

HANDLE CreateFileW(const char16_t* name, uint32_t access, uint32_t share, SECURITY_ATTRIBUTES*, uint32_t creation,
                   uint32_t flagsAndAttributes, HANDLE) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (flagsAndAttributes & (FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT)) {
        const HANDLE object = openFileObject(name, flagsAndAttributes);
        // notAnObject means the name is to be opened as an ordinary file below; any other result,
        // failure included, is final.
        if (object != notAnObject) return object;
    }
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // CREATE_ALWAYS and OPEN_ALWAYS open alike here and differ only in the truncate argument
    // passed on at the end.
    switch (creation) {
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case OPEN_EXISTING:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Truncation waits until the share check has passed, so a refused open leaves the file alone.
    const int fd = ::open(nativeName(name).c_str(), flags, 0666);
    if (fd < 0) {
        fail(errno);
        return INVALID_HANDLE_VALUE;
    }
    return adoptOpenedDescriptor(fd, access, share, creation == CREATE_ALWAYS);
}

// Takes ownership of fd: each failure path closes it, so the caller must not close it again.
HANDLE adoptOpenedDescriptor(int fd, uint32_t access, uint32_t share, bool truncate) {
    // Handles 0..2 would read as the null handle or the standard streams.
    if (fd < 3) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        // Saved at once, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (moved < 0) {
            fail(err);
            return INVALID_HANDLE_VALUE;
        }
        fd = moved;
    }
    // Captures fd by value, so it has to be defined after the move above or it would close the old
    // number.
    const auto refuse = [fd](int err) {
        ::close(fd);
        fail(err);
        return INVALID_HANDLE_VALUE;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) return refuse(errno);
    if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
    // Opened without blocking so that a pipe cannot stall the open; transfers block as usual.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return refuse(errno);
    // Held from the scan until the record is added; otherwise two conflicting opens could both
    // pass the check before either was listed.
    std::lock_guard<std::mutex> guard(openFilesLock);
    for (const OpenFile& held : openFiles) {
        if (held.device == st.st_dev && held.inode == st.st_ino &&
            shareConflict(held.access, held.share, access, share)) {
            ::close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    // An empty file skips the call, as do pipes and devices that report size 0 and would refuse
    // truncation.
    if (truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) return refuse(errno);
    openFiles.push_back({fd, st.st_dev, st.st_ino, access, share});
    SetLastError(ERROR_SUCCESS);
    return fd;
}

// Repeats short reads until count is reached. End of file is a success with fewer bytes: asking
// for 16 bytes of a 10-byte file returns true with *read at 10.
bool ReadFile(HANDLE file, void* buffer, uint32_t count, uint32_t* read) {
    uint32_t done = 0;
    bool ok = true;
    while (done < count) {
        const ssize_t n = ::read(descriptor(file), static_cast<uint8_t*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = fail(errno);
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    if (read) *read = done;
    return ok;
}

bool WriteFile(HANDLE file, const void* buffer, uint32_t count, uint32_t* written) {
    uint32_t done = 0;
    bool ok = true;
    while (done < count) {
        const ssize_t n = ::write(descriptor(file), static_cast<const uint8_t*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that makes no progress would repeat for ever: the device is full.
            ok = fail(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    // Set on failure too, so the caller learns how much was written before the error.
    if (written) *written = done;
    return ok;
}

uint32_t SetFilePointer(HANDLE file, int32_t low, int32_t* high, uint32_t method) {
    // Without high, low is a signed distance. With it, low supplies the unsigned lower half: high
    // 1 and low 0 give 4294967296, while high -1 and low -16 give -16.
    const int64_t distance = high ? (static_cast<int64_t>(*high) << 32) | static_cast<uint32_t>(low) : low;
    int whence;
    switch (method) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t position = ::lseek(descriptor(file), distance, whence);
    if (position < 0) {
        fail(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (high) *high = static_cast<int32_t>(position >> 32);
    return static_cast<uint32_t>(position);
}

uint32_t GetFileSize(HANDLE file, uint32_t* high) {
    struct stat st;
    if (::fstat(descriptor(file), &st) != 0) {
        fail(errno);
        return INVALID_FILE_SIZE;
    }
    if (high) *high = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) >> 32);
    return static_cast<uint32_t>(st.st_size);
}

bool SetEndOfFile(HANDLE file) {
    // Moving by zero only reports the current position, which becomes the new length; the file is
    // cut or extended with zeros to match.
    const off_t position = ::lseek(descriptor(file), 0, SEEK_CUR);
    if (position < 0) return fail(errno);
    return ::ftruncate(descriptor(file), position) == 0 || fail(errno);
}

bool CloseHandle(HANDLE object) {
    if (isWaitableHandle(object)) return closeWaitableHandle(object);
    {
        // The record must go before the descriptor is closed. Once closed, the number can be
        // reused by another thread's open, and erasing by handle would then remove that file's
        // record.
        std::lock_guard<std::mutex> guard(openFilesLock);
        std::erase_if(openFiles, [object](const OpenFile& f) { return f.handle == object; });
    }
    // The descriptor is gone even when close reports EINTR, so it is never retried.
    if (::close(descriptor(object)) != 0 && errno != EINTR) return fail(errno);
    return true;
}

bool readWholeFile(const char16_t* name, uint32_t limit, std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) return false;
    uint32_t high = 0;
    const uint32_t size = GetFileSize(file, &high);
    // A low half equal to INVALID_FILE_SIZE is ambiguous. The last error settles it, since
    // CreateFileW left ERROR_SUCCESS and GetFileSize changes it only on failure.
    bool ok = size != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    // Checked before the resize, so limit also bounds the memory allocated.
    if (ok && (high || size > limit)) {
        SetLastError(ERROR_INVALID_DATA);
        ok = false;
    }
    uint32_t read = 0;
    if (ok) {
        bytes.resize(size);
        // A file that shrank after its size was taken reads short and counts as a failure. An
        // empty file succeeds with no read call.
        ok = ReadFile(file, bytes.data(), size, &read) && read == size;
    }
    CloseHandle(file);
    return ok;
}

} // namespace host

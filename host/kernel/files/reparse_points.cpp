/*
 * Opens folders and symbolic links as objects in their own right, using O_PATH descriptors, and
 * returns a link's text in the layout of a Windows reparse buffer. openFileObject answers
 * notAnObject when the name should be opened as an ordinary file instead. DeviceIoControl needs a
 * handle to the link itself, which openFileObject yields only with FILE_FLAG_OPEN_REPARSE_POINT.
 */
#include "host/kernel/reparse_points.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"

namespace host {

namespace {

int descriptor(HANDLE file) {
    return file >= 0 && file <= INT32_MAX ? static_cast<int>(file) : -1;
}

HANDLE failed(int err) {
    setLastErrorFromErrno(err);
    return INVALID_HANDLE_VALUE;
}

bool fail(int err) {
    setLastErrorFromErrno(err);
    return false;
}

} // namespace

HANDLE openFileObject(const char16_t* name, uint32_t flagsAndAttributes) {
    const std::string path = nativeName(name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return failed(errno);
    int flags = O_PATH | O_CLOEXEC;
    if (S_ISLNK(st.st_mode) && (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT)) {
        // Together with O_PATH this opens the link itself; without O_PATH the open would fail with
        // ELOOP.
        flags |= O_NOFOLLOW;
    } else {
        // A link opened through is what it names.
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return failed(errno);
        // For a link, st now describes its target, so a link to a folder passes as a folder.
        if (!S_ISDIR(st.st_mode) || !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) return notAnObject;
        // Makes the open fail if the folder was replaced by something else after the check.
        flags |= O_DIRECTORY;
    }
    // Above the standard streams, which handles 0..2 would be taken for.
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return failed(errno);
    const int moved = fd < 3 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd;
    const int err = errno;
    if (moved != fd) ::close(fd);
    if (moved < 0) return failed(err);
    SetLastError(ERROR_SUCCESS);
    return moved;
}

bool DeviceIoControl(HANDLE device, uint32_t controlCode, const void*, uint32_t, void* outBuffer, uint32_t outSize,
                     uint32_t* bytesReturned, OVERLAPPED*) {
    if (bytesReturned) *bytesReturned = 0;
    if (controlCode != FSCTL_GET_REPARSE_POINT) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    const int fd = descriptor(device);
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISLNK(st.st_mode)) {
        SetLastError(ERROR_NOT_A_REPARSE_POINT);
        return false;
    }
    // Some links report size 0, so 256 spare bytes are added; a 10-byte link gets 266.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    // The empty path makes the call read the link that fd refers to. The result has no terminator,
    // so n alone gives its length.
    const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
    if (n < 0) return fail(errno);
    target.resize(static_cast<std::size_t>(n));
    const std::u16string name = wideName(target);
    const std::size_t nameBytes = name.size() * sizeof(char16_t);
    // The name is stored twice. For the target "a/b", nameBytes is 6, the names take 12 bytes and
    // the print name starts at offset 6.
    const std::size_t total = sizeof(SymbolicLinkReparseHeader) + 2 * nameBytes;
    // This limit also keeps the lengths and offsets below within 16 bits.
    if (total > MAXIMUM_REPARSE_DATA_BUFFER_SIZE) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    // The substitute name first, the print name after it: both are the link's text.
    SymbolicLinkReparseHeader header{};
    header.reparseTag = IO_REPARSE_TAG_SYMLINK;
    // The length leaves out the first 8 bytes, which hold the tag, this length and a reserved
    // field.
    header.reparseDataLength = static_cast<uint16_t>(total - 8);
    header.substituteNameOffset = 0;
    header.substituteNameLength = static_cast<uint16_t>(nameBytes);
    header.printNameOffset = static_cast<uint16_t>(nameBytes);
    header.printNameLength = static_cast<uint16_t>(nameBytes);
    header.flags = !target.empty() && target[0] == '/' ? 0 : SYMLINK_FLAG_RELATIVE;
    std::vector<uint8_t> data(total);
    std::memcpy(data.data(), &header, sizeof header);
    std::memcpy(data.data() + sizeof header, name.data(), nameBytes);
    std::memcpy(data.data() + sizeof header + nameBytes, name.data(), nameBytes);
    // Below header size nothing is copied and *bytesReturned stays 0. A larger but still short
    // buffer receives the beginning of the data, its size in *bytesReturned, and ERROR_MORE_DATA.
    if (!outBuffer || outSize < sizeof header) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    const std::size_t copied = std::min<std::size_t>(outSize, total);
    std::memcpy(outBuffer, data.data(), copied);
    if (bytesReturned) *bytesReturned = static_cast<uint32_t>(copied);
    if (copied < total) {
        SetLastError(ERROR_MORE_DATA);
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

} // namespace host

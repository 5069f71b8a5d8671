/*
 * Keeps a last error code for each thread and translates between errno values, these codes and
 * readable texts. setLastErrorFromErrno stores the code together with the errno behind it, and
 * errorMessage uses that pair to give the precise system text where several errno values share a
 * code. Without a match in the pair it searches codeTexts, and then takes the first errnoTable row
 * that has the code.
 */
#include "host/kernel/errors.h"

#include <cerrno>
#include <cstring>

namespace host {

namespace {

struct ErrnoMapping {
    int err;
    uint32_t code;
};

// First match wins, so the errno listed first for a code is the one whose text describes it.
constexpr ErrnoMapping errnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EIO, ERROR_READ_FAULT},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ESPIPE, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {ELOOP, ERROR_INVALID_NAME},
    {EAGAIN, ERROR_BUSY},
    {EXDEV, ERROR_NOT_SUPPORTED},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
};

struct CodeText {
    uint32_t code;
    const char* text;
};

// Texts for codes that do not come from errno.
constexpr CodeText codeTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_DISCARDED, "The segment is already discarded and cannot be locked."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_STOPPED_ON_SYMLINK, "The create operation stopped after reaching a symbolic link."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {WAIT_TIMEOUT, "The wait operation timed out."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NOT_A_REPARSE_POINT, "The file or directory is not a reparse point."},
};

thread_local uint32_t lastError = ERROR_SUCCESS;
// The errno and the code of this thread's latest setLastErrorFromErrno call, with 0 for no errno
// recorded. They are kept apart from lastError so that a SetLastError call in between does not
// lose the errno.
thread_local int lastErrno = 0;
thread_local uint32_t lastErrnoCode = ERROR_SUCCESS;

// The text may lie in the local buffer, so it is copied into the returned string before the buffer
// goes away.
std::string errnoText(int err) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(err, buffer, sizeof buffer);
    return text ? text : "";
}

} // namespace

uint32_t GetLastError() {
    return lastError;
}

void SetLastError(uint32_t code) {
    lastError = code;
}

uint32_t errorFromErrno(int err) {
    for (const auto& m : errnoTable)
        if (m.err == err) return m.code;
    // Reached for an errno without a row, 0 included.
    return ERROR_INVALID_FUNCTION;
}

uint32_t setLastErrorFromErrno(int err) {
    lastError = errorFromErrno(err);
    lastErrno = err;
    lastErrnoCode = lastError;
    return lastError;
}

std::string errorMessage(uint32_t code) {
    // After EROFS the code is ERROR_ACCESS_DENIED and the text is that of EROFS; on a thread with
    // no recorded errno the same code falls through to EACCES, its first row. An errno without a
    // row, stored under ERROR_INVALID_FUNCTION, also keeps its own text this way.
    if (lastErrno != 0 && code == lastErrnoCode) return errnoText(lastErrno);
    for (const auto& t : codeTexts)
        if (t.code == code) return t.text;
    for (const auto& m : errnoTable)
        if (m.code == code) return errnoText(m.err);
    return "Unknown error " + std::to_string(code) + ".";
}

} // namespace host

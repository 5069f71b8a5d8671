#pragma once
// File handles in the shape of the Win32 file API, backed by POSIX descriptors. Windows share
// modes do not exist on Linux; they are kept inside this process, keyed by device and inode, so
// that a file open for writing here refuses a second reader that does not share writing.
#include <cstdint>
#include <vector>

namespace host {

using HANDLE = int64_t;
constexpr HANDLE INVALID_HANDLE_VALUE = -1;

struct SECURITY_ATTRIBUTES;

constexpr uint32_t GENERIC_READ = 0x80000000;
constexpr uint32_t GENERIC_WRITE = 0x40000000;
constexpr uint32_t GENERIC_EXECUTE = 0x20000000;
constexpr uint32_t GENERIC_ALL = 0x10000000;

constexpr uint32_t FILE_SHARE_READ = 1;
constexpr uint32_t FILE_SHARE_WRITE = 2;
constexpr uint32_t FILE_SHARE_DELETE = 4;

constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t OPEN_ALWAYS = 4;

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr uint32_t FILE_ATTRIBUTE_COMPRESSED = 0x800;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr uint32_t INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

constexpr uint32_t FILE_BEGIN = 0;
constexpr uint32_t FILE_CURRENT = 1;
constexpr uint32_t FILE_END = 2;

constexpr uint32_t FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr uint32_t FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

// Dispositions CREATE_ALWAYS, OPEN_EXISTING and OPEN_ALWAYS; the security attributes and the
// template are accepted and not used. A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and a
// symbolic link as itself only with FILE_FLAG_OPEN_REPARSE_POINT: such object handles serve
// DeviceIoControl, GetFileSize and CloseHandle, not transfers (reparse_points.h).
HANDLE CreateFileW(const char16_t* name, uint32_t access, uint32_t share, SECURITY_ATTRIBUTES* security,
                   uint32_t creation, uint32_t flagsAndAttributes, HANDLE templateFile);
// Reads until count bytes arrived or the file ends.
bool ReadFile(HANDLE file, void* buffer, uint32_t count, uint32_t* read);
// Writes all count bytes or fails (a full disk gives ERROR_DISK_FULL); written tells how many
// reached the file either way.
bool WriteFile(HANDLE file, const void* buffer, uint32_t count, uint32_t* written);
// The 64-bit distance is low plus *high (when high is given); the new position comes back the
// same way. INVALID_SET_FILE_POINTER with a last error on failure.
uint32_t SetFilePointer(HANDLE file, int32_t low, int32_t* high, uint32_t method);
// Low part of the size, the high part through high; INVALID_FILE_SIZE with a last error on failure.
uint32_t GetFileSize(HANDLE file, uint32_t* high);
// Cuts or extends the file at the current position.
bool SetEndOfFile(HANDLE file);
bool CloseHandle(HANDLE object);

// The whole of a file opened for reading (sharing reading); false with the last error when it
// cannot be opened or read, and with ERROR_INVALID_DATA when it is larger than limit bytes.
bool readWholeFile(const char16_t* name, uint32_t limit, std::vector<uint8_t>& bytes);

// Takes over a descriptor that an opener of this layer made (opened without blocking): moves it
// above the standard streams, refuses folders, applies the share check, registers the handle and
// then empties the file when asked. The descriptor is closed on failure.
HANDLE adoptOpenedDescriptor(int descriptor, uint32_t access, uint32_t share, bool truncate);

// Whether a file held open with heldAccess and heldShare refuses an open with access and share.
bool shareConflict(uint32_t heldAccess, uint32_t heldShare, uint32_t access, uint32_t share);

} // namespace host

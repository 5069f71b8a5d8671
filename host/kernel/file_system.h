#pragma once
// The rest of the file-system API in Win32 shape over POSIX: attributes, folders, directory
// search, deletion and copying, the executable's path, the current folder, environment
// expansion and the error mode. Paths are taken as they come ('/' separates, '\' too).
#include <array>
#include <cstdint>
#include <string>

#include "host/kernel/files.h"
#include "host/kernel/module_handle.h"

namespace host {

struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

constexpr std::size_t MAX_PATH = 260;

struct WIN32_FIND_DATAW {
    uint32_t dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh;
    uint32_t nFileSizeLow;
    std::array<char16_t, MAX_PATH> cFileName;
    std::array<char16_t, 14> cAlternateFileName;
};

constexpr uint32_t SEM_FAILCRITICALERRORS = 1;

// Directory, read-only (no write permission bit) and reparse-point (a symbolic link) bits;
// FILE_ATTRIBUTE_NORMAL when none applies. A link reports its target's directory bit.
uint32_t GetFileAttributesW(const char16_t* path);
// Only the read-only bit has an effect (write permission off, or the owner's back on); links
// are left alone.
bool SetFileAttributesW(const char16_t* path, uint32_t attributes);
bool CreateDirectoryW(const char16_t* path, SECURITY_ATTRIBUTES* security);
bool RemoveDirectoryW(const char16_t* path);
// Removes a file or a symbolic link (never what the link names).
bool DeleteFileW(const char16_t* path);
bool CopyFileW(const char16_t* source, const char16_t* destination, bool failIfExists);
// Puts replacement in the place of replaced in one step, with replaced's permission bits when
// it exists; replaced need not exist.
bool ReplaceFileW(const char16_t* replaced, const char16_t* replacement);

// The size of a file's data (no file is stored compressed here); INVALID_FILE_SIZE with a last
// error on failure, the high half through high.
uint32_t GetCompressedFileSizeW(const char16_t* path, uint32_t* high);

// Windows wildcards in the last component: '*' any run, '?' one character, compared ignoring
// ASCII case; "*.*" matches every name.
HANDLE FindFirstFileW(const char16_t* pattern, WIN32_FIND_DATAW* data);
bool FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
bool FindClose(HANDLE search);
bool matchesWildcard(const std::u16string& name, const std::u16string& pattern);
// Fills a find record from a name, attributes, size and modification time in seconds since 1970.
void fillFindData(WIN32_FIND_DATAW& data, const std::u16string& name, uint32_t attributes, uint64_t size,
                  int64_t modified);

// The length copied without the terminating zero; size when the buffer was too small (the text
// cut). Only the null module (the executable) is known.
uint32_t GetModuleFileNameW(HMODULE module, char16_t* buffer, uint32_t size);
// The length without the zero, or the size needed (with the zero) when the buffer is too small.
uint32_t GetCurrentDirectoryW(uint32_t size, char16_t* buffer);
bool SetCurrentDirectoryW(const char16_t* path);
// %NAME% replaced by the variable's value (names compared ignoring ASCII case); unknown names
// stay as written. Answers the size needed including the zero; fills the buffer when it fits.
uint32_t ExpandEnvironmentStringsW(const char16_t* source, char16_t* destination, uint32_t size);
// Kept for callers that restore it; Linux shows no critical-error box to suppress.
uint32_t SetErrorMode(uint32_t mode);

// The program's data folder stands in for the system folder: the files the program ships (its
// icon library among them) lie there. $WINDIR names it when it holds an absolute path, as it
// does for the Windows folder of the path macros; else it is the folder of the installed
// program's data. Answers as GetCurrentDirectoryW.
uint32_t GetSystemDirectoryW(char16_t* buffer, uint32_t size);

constexpr uint32_t DRIVE_UNKNOWN = 0;
constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
constexpr uint32_t DRIVE_REMOVABLE = 2;
constexpr uint32_t DRIVE_FIXED = 3;
constexpr uint32_t DRIVE_REMOTE = 4;
constexpr uint32_t DRIVE_CDROM = 5;
constexpr uint32_t DRIVE_RAMDISK = 6;

// The one root here, "/" (null: the current folder's, the same), is a fixed drive; any other
// text, drive letters and shares among them, names no root.
uint32_t GetDriveTypeW(const char16_t* root);

} // namespace host

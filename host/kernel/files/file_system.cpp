/*
 * Carries out Win32-shaped file calls with POSIX ones. Paths pass through native on the way in,
 * errno becomes the last error through fail, and most texts leave through copyOut. A directory
 * search lives in a table from FindFirstFileW until FindClose: the first call splits the pattern,
 * opens the folder and finds a match, and later calls continue reading the same stream.
 * Attributes, sizes and times for searches and GetFileAttributesW come from entryInfo.
 */
#include "host/kernel/file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"

extern char** environ;

namespace host {

namespace {

// Takes errno as an argument so that callers can save it before a clean-up call changes it.
// Returning false allows the form `call == 0 || fail(errno)`.
bool fail(int err) {
    setLastErrorFromErrno(err);
    return false;
}

std::string native(const char16_t* path) {
    // A null path becomes the empty path, which the system calls refuse with ENOENT.
    return path ? nativeName(path) : std::string();
}

bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

uint32_t attributesOf(const struct stat& st) {
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // One write bit of any class is enough to clear read-only: 0444 is read-only, 0464 is not.
    // Whether this process may write is not asked.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// Attributes, size and modification time of a path without following a final symbolic link;
// a link takes its target's directory bit and size (none when the target is missing).
bool entryInfo(const std::string& path, uint32_t& attributes, uint64_t& size, int64_t& modified) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return fail(errno);
    attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        // A link's own permission bits are not consulted, so it never reports read-only.
        attributes = FILE_ATTRIBUTE_REPARSE_POINT;
        if (::stat(path.c_str(), &target) == 0) {
            attributes |= target.st_mode & S_IFDIR ? FILE_ATTRIBUTE_DIRECTORY : 0;
            st.st_size = S_ISDIR(target.st_mode) ? 0 : target.st_size;
        }
    } else {
        attributes = attributesOf(st);
        if (S_ISDIR(st.st_mode)) st.st_size = 0;
    }
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is set last, when no other bit is.
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    size = static_cast<uint64_t>(st.st_size);
    // For a link this is the link's own time; st still holds what lstat answered.
    modified = st.st_mtim.tv_sec;
    return true;
}

// Owns the open folder but has no destructor: whoever drops a Search must call closedir first.
struct Search {
    DIR* folder;
    std::string folderPath;
    std::u16string pattern;
};

std::mutex searchesLock;
std::map<HANDLE, std::unique_ptr<Search>> searches;
// Guarded by searchesLock. Search handles are numbered apart from file handles and may equal one,
// so they must go to FindClose, not CloseHandle. Starting at 1 keeps them clear of 0 and
// INVALID_HANDLE_VALUE.
HANDLE nextSearch = 1;

// Reads entries until one matches; false with ERROR_NO_MORE_FILES at the end.
bool nextMatch(Search& search, WIN32_FIND_DATAW* data) {
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each turn because the calls below may leave a value in it.
        errno = 0;
        const dirent* entry = ::readdir(search.folder);
        if (!entry) {
            if (errno != 0) return fail(errno);
            SetLastError(ERROR_NO_MORE_FILES);
            return false;
        }
        const std::u16string name = wideName(entry->d_name);
        if (!matchesWildcard(name, search.pattern)) continue;
        uint32_t attributes;
        uint64_t size;
        int64_t modified;
        // An entry removed since readdir listed it is passed over.
        if (!entryInfo(search.folderPath + "/" + entry->d_name, attributes, size, modified)) continue;
        fillFindData(*data, name, attributes, size, modified);
        return true;
    }
}

std::atomic<uint32_t> errorMode{0};

// The value of an environment variable whose name equals name ignoring ASCII case.
bool lookUpVariable(const std::u16string& name, std::u16string& value) {
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::u16string text = wideName(*entry);
        const std::size_t equals = text.find(u'=');
        // Compares lengths before letters: "HOME=/srv" has its sign at 4, so only four-letter
        // names go further. An entry without a sign gives npos and is skipped.
        if (equals != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < equals && same; ++i) same = foldAscii(text[i]) == foldAscii(name[i]);
        if (same) {
            value = text.substr(equals + 1);
            return true;
        }
    }
    return false;
}

// Copies text with its zero when it fits; answers the needed size with the zero, or the length
// without it when it was copied, as the caller asks.
uint32_t copyOut(const std::u16string& text, char16_t* buffer, uint32_t size, bool lengthWhenCopied) {
    // For "/tmp" the need is 5. With size 4 or a null buffer the answer is 5 and nothing is
    // written; with size 5 the text is copied and the answer is 4 or 5, as lengthWhenCopied says.
    const auto needed = static_cast<uint32_t>(text.size() + 1);
    if (!buffer || size < needed) return needed;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return lengthWhenCopied ? needed - 1 : needed;
}

} // namespace

uint32_t GetFileAttributesW(const char16_t* path) {
    uint32_t attributes;
    uint64_t size;
    int64_t modified;
    return entryInfo(native(path), attributes, size, modified) ? attributes : INVALID_FILE_ATTRIBUTES;
}

bool SetFileAttributesW(const char16_t* path, uint32_t attributes) {
    const std::string name = native(path);
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return fail(errno);
    // chmod follows links, so going on would change the target's permissions.
    if (S_ISLNK(st.st_mode)) return true;
    // The mask keeps the set-id and sticky bits. Setting read-only turns 0664 into 0444; clearing
    // it gives 0644, since the group's write bit is not remembered.
    mode_t mode = st.st_mode & 07777;
    const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~writeBits;
    else if ((mode & writeBits) == 0)
        mode |= S_IWUSR;
    return ::chmod(name.c_str(), mode) == 0 || fail(errno);
}

bool CreateDirectoryW(const char16_t* path, SECURITY_ATTRIBUTES*) {
    // The process's umask still cuts these permissions.
    return ::mkdir(native(path).c_str(), 0777) == 0 || fail(errno);
}

bool RemoveDirectoryW(const char16_t* path) {
    return ::rmdir(native(path).c_str()) == 0 || fail(errno);
}

bool DeleteFileW(const char16_t* path) {
    return ::unlink(native(path).c_str()) == 0 || fail(errno);
}

bool ReplaceFileW(const char16_t* replaced, const char16_t* replacement) {
    const std::string target = native(replaced);
    const std::string source = native(replacement);
    struct stat st;
    // The permissions are set before the rename, so the new file never appears under the old name
    // with other bits. When nothing is there to replace, stat fails and the replacement keeps its
    // own. A failed rename leaves the replacement with the changed bits.
    if (::stat(target.c_str(), &st) == 0 && ::chmod(source.c_str(), st.st_mode & 07777) != 0) return fail(errno);
    if (::rename(source.c_str(), target.c_str()) != 0) return fail(errno);
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool CopyFileW(const char16_t* source, const char16_t* destination, bool failIfExists) {
    // Opening through CreateFileW applies the share check, so a source held open here without read
    // sharing is refused.
    const HANDLE in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
    if (in == INVALID_HANDLE_VALUE) return false;
    struct stat st;
    if (::fstat(static_cast<int>(in), &st) != 0) {
        // Saved first, because closing the handle may change errno.
        const int err = errno;
        CloseHandle(in);
        return fail(err);
    }
    // O_EXCL makes an existing destination fail before O_TRUNC could empty it. The source's
    // permission bits, cut by the umask, apply only when the file is created.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    const int out = ::open(native(destination).c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        const int err = errno;
        CloseHandle(in);
        return fail(err);
    }
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        uint32_t got = 0;
        ok = ReadFile(in, buffer, sizeof buffer, &got);
        if (!ok || got == 0) break;
        ok = WriteFile(out, buffer, got, nullptr);
        if (!ok) break;
    }
    // Read before the handles are closed, which may set another last error.
    const uint32_t error = GetLastError();
    CloseHandle(in);
    // close stands first so that it runs even when copying has failed; the other way round, &&
    // would skip it and leak the descriptor.
    ok = ::close(out) == 0 && ok;
    if (ok)
        SetLastError(ERROR_SUCCESS);
    else
        SetLastError(error);
    return ok;
}

uint32_t GetCompressedFileSizeW(const char16_t* path, uint32_t* high) {
    struct stat st;
    if (::stat(native(path).c_str(), &st) != 0) {
        fail(errno);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    if (high) *high = static_cast<uint32_t>(size >> 32);
    // A size such as 0x1FFFFFFFF has a low half equal to INVALID_FILE_SIZE; the cleared last error
    // shows that the call succeeded.
    SetLastError(ERROR_SUCCESS);
    return static_cast<uint32_t>(size);
}

bool matchesWildcard(const std::u16string& name, const std::u16string& pattern) {
    // Taken literally, the pattern would demand a dot and miss a name such as "README".
    if (pattern == u"*.*") return true;
    // Greedy match with one backtrack point for the last '*' seen.
    std::size_t n = 0, p = 0, starP = std::u16string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The name is used up, so what remains of the pattern may only be stars: "ab" fits "ab*" but
    // not "ab?".
    return p == pattern.size();
}

void fillFindData(WIN32_FIND_DATAW& data, const std::u16string& name, uint32_t attributes, uint64_t size,
                  int64_t modified) {
    // Clearing the record also supplies the zero that ends cFileName, since at most 259 units are
    // copied into it.
    data = {};
    data.dwFileAttributes = attributes;
    // FILETIME counts 100 ns from 1601; 11644473600 s lie between 1601 and 1970.
    const uint64_t ticks = static_cast<uint64_t>(modified + 11644473600LL) * 10000000ULL;
    // A modification time of 0, the start of 1970, gives 116444736000000000 ticks: high
    // 0x019DB1DE, low 0xD53E8000.
    data.ftLastWriteTime = {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    data.ftCreationTime = data.ftLastAccessTime = data.ftLastWriteTime;
    data.nFileSizeHigh = static_cast<uint32_t>(size >> 32);
    data.nFileSizeLow = static_cast<uint32_t>(size);
    const std::size_t length = std::min(name.size(), MAX_PATH - 1);
    std::copy_n(name.begin(), length, data.cFileName.begin());
}

HANDLE FindFirstFileW(const char16_t* pattern, WIN32_FIND_DATAW* data) {
    const std::u16string text = pattern ? pattern : u"";
    std::size_t cut = text.size();
    while (cut > 0 && !isSeparator(text[cut - 1])) --cut;
    auto search = std::make_unique<Search>();
    search->pattern = text.substr(cut);
    search->folderPath = cut == 0 ? "." : cut == 1 ? "/" : nativeName(text.substr(0, cut - 1));
    if (search->pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    search->folder = ::opendir(search->folderPath.c_str());
    if (!search->folder) {
        // A missing folder takes the code mapped from ENOTDIR, while a folder without a match
        // gives ERROR_FILE_NOT_FOUND below.
        fail(errno == ENOENT ? ENOTDIR : errno);
        return INVALID_HANDLE_VALUE;
    }
    if (!nextMatch(*search, data)) {
        ::closedir(search->folder);
        // ERROR_NO_MORE_FILES is kept for later calls, where it means that the matches have run
        // out.
        if (GetLastError() == ERROR_NO_MORE_FILES) SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The search enters the table only once it has a match, so failures above have no entry to
    // remove.
    std::lock_guard<std::mutex> guard(searchesLock);
    const HANDLE handle = nextSearch++;
    searches.emplace(handle, std::move(search));
    return handle;
}

bool FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
    Search* search;
    {
        std::lock_guard<std::mutex> guard(searchesLock);
        const auto found = searches.find(handle);
        if (found == searches.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // The pointer is used after the lock is left, so that reading a folder does not hold up
        // other searches. The handle must therefore stay open until this call returns.
        search = found->second.get();
    }
    return nextMatch(*search, data);
}

bool FindClose(HANDLE handle) {
    std::unique_ptr<Search> search;
    {
        std::lock_guard<std::mutex> guard(searchesLock);
        const auto found = searches.find(handle);
        if (found == searches.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Once it is out of the table, a second FindClose finds nothing and fails instead of
        // closing the folder twice.
        search = std::move(found->second);
        searches.erase(found);
    }
    ::closedir(search->folder);
    return true;
}

uint32_t GetModuleFileNameW(HMODULE module, char16_t* buffer, uint32_t size) {
    if (module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) {
        fail(errno);
        return 0;
    }
    // readlink writes no terminating zero; its result is the only sign of where the path ends.
    path.resize(static_cast<std::size_t>(n));
    const std::u16string name = wideName(path);
    // Tested before size - 1 is formed, which would wrap around for 0.
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // "/bin/app" with size 5 stores "/bin" and the zero and answers 5; with size 9 it fits and the
    // answer is 8.
    const std::size_t copied = std::min<std::size_t>(name.size(), size - 1);
    std::copy_n(name.begin(), copied, buffer);
    buffer[copied] = 0;
    if (copied < name.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<uint32_t>(copied);
}

uint32_t GetCurrentDirectoryW(uint32_t size, char16_t* buffer) {
    // Given a null buffer, getcwd allocates one of the needed length with malloc, hence free as
    // the deleter.
    std::unique_ptr<char, decltype(&::free)> path(::getcwd(nullptr, 0), &::free);
    if (!path) {
        fail(errno);
        return 0;
    }
    return copyOut(wideName(path.get()), buffer, size, true);
}

uint32_t GetSystemDirectoryW(char16_t* buffer, uint32_t size) {
    const char* folder = std::getenv("WINDIR");
    std::string path = folder && folder[0] == '/' ? folder : "/usr/share/zoetrope";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Trailing slashes have been trimmed, so "/opt/data//" answers "/opt/data", while "/" keeps
    // its only one.
    return copyOut(wideName(path), buffer, size, true);
}

uint32_t GetDriveTypeW(const char16_t* root) {
    if (!root) return DRIVE_FIXED;
    const std::u16string text = root;
    return text.size() == 1 && isSeparator(text[0]) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

bool SetCurrentDirectoryW(const char16_t* path) {
    // The current folder belongs to the whole process, so relative paths in other threads change
    // meaning too.
    return ::chdir(native(path).c_str()) == 0 || fail(errno);
}

uint32_t ExpandEnvironmentStringsW(const char16_t* source, char16_t* destination, uint32_t size) {
    const std::u16string text = source ? source : u"";
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find(u'%', i);
        // Without a first or a second percent sign close is npos, and the rest is copied as it
        // stands.
        const std::size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
        if (close == std::u16string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        std::u16string value;
        if (close > open + 1 && lookUpVariable(text.substr(open + 1, close - open - 1), value)) {
            // Scanning goes on behind the name in the source, so percent signs inside a value are
            // not expanded.
            out += value;
            i = close + 1;
        } else {
            // Not a variable: the first percent sign stays and the second may open a name.
            out += u'%';
            out += text.substr(open + 1, close - open - 1);
            // In "a%b%HOME%" the unknown "b" leaves "a%b", and the second sign is read again as
            // the start of %HOME%.
            i = close;
        }
    }
    // The answer counts the zero whether or not the text was copied; a caller learns that it did
    // not fit by comparing it with size.
    return copyOut(out, destination, size, false);
}

uint32_t SetErrorMode(uint32_t mode) {
    return errorMode.exchange(mode);
}

} // namespace host

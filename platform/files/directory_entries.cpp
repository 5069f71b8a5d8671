/*
 * System find records are turned into DirectoryEntry values, either for a single path or for each
 * match in a folder. When a search is denied access, the path is checked for being a mount point
 * or symbolic link, and the search is repeated on the link's target. A single lookup reports
 * failure as false, while enumeration throws an error chosen by the system's error code. That code
 * is read straight after the failed search, before another system call can replace it.
 */
#include "platform/files/directory_entries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "host/kernel/errors.h"
#include "host/kernel/file_times.h"
#include "host/kernel/reparse_points.h"
#include "platform/files/path_macros.h"

namespace zt {

namespace {

using host::INVALID_HANDLE_VALUE;

// Backup semantics are required to open a directory at all, and the second flag opens the link
// itself instead of what it points to.
constexpr uint32_t reparseOpenFlags = host::FILE_FLAG_BACKUP_SEMANTICS | host::FILE_FLAG_OPEN_REPARSE_POINT;
// The reparse data: tag (u32), data length, reserved, then the offsets and lengths of the
// substitute and print names (u16 each); a symbolic link has a u32 of flags before its names.
constexpr std::size_t reparseNamesAt = 8;
// Four u16 fields follow the first 8 bytes, so a mount point's names begin at 16; the symbolic
// link's u32 of flags moves them to 20.
constexpr std::size_t mountPointPathsAt = 16;
constexpr std::size_t symbolicLinkPathsAt = 20;
constexpr uint32_t invalidSizeLow = 0xFFFFFFFF;

// Closes the search on every way out.
class Search {
public:
    explicit Search(FileHandle handle)
        : handle_(handle) {}
    ~Search() {
        if (valid()) fileSystemClass->findClose(handle_);
    }
    // A copy would close the same search handle twice.
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    FileHandle handle() const { return handle_; }

private:
    FileHandle handle_;
};

// The text ends at the first null character, or at the end of the array if there is none.
template <std::size_t N> String textOf(const std::array<Char, N>& chars) {
    return String(chars.begin(), std::find(chars.begin(), chars.end(), u'\0'));
}

// 0 for an empty name, -1 for "." and "..", else the name's length; only entries of length 1 or
// more are used.
int32_t nameLength(const FindData& data) {
    const String name = textOf(data.cFileName);
    if (name.empty()) return 0;
    if (name == u"." || name == u"..") return -1;
    return static_cast<int32_t>(name.size());
}

// If either conversion fails, the result is an empty SystemTime, not an error.
SystemTime localTime(const host::FILETIME& time) {
    host::FILETIME local{};
    SystemTime fields{};
    if (!host::FileTimeToLocalFileTime(&time, &local) || !host::FileTimeToSystemTime(&local, &fields)) return {};
    return fields;
}

int64_t sizeOnDisk(const String& file, int64_t size) {
    // 0xFFFFFFFF can also be the valid low half of a large size, so the last error is cleared
    // first to keep an old code from being taken for a failure.
    host::SetLastError(host::ERROR_SUCCESS);
    uint32_t high = 0;
    const uint32_t low = host::GetCompressedFileSizeW(file.c_str(), &high);
    // With a high half of 0, the marker value counts as failure outright; with any other high
    // half, the last error decides. A failure falls back to the logical size.
    if ((high == 0 && low == invalidSizeLow) || (low == invalidSizeLow && host::GetLastError() != host::ERROR_SUCCESS))
        return size;
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

void fillEntry(const FindData& data, const String& folder, DirectoryEntry& entry) {
    entry.name = textOf(data.cFileName);
    const std::size_t dot = entry.name.rfind(u'.');
    // This is the index just after the last dot: "a.txt" gives 2. A name without a dot gives its
    // length plus one, so "readme" gives 7, which keeps it apart from "a.", where the index 2
    // equals the length.
    entry.extensionPos = static_cast<int32_t>(dot == String::npos ? entry.name.size() + 1 : dot + 1);
    entry.shortName = textOf(data.cAlternateFileName);
    // The system gives no alternate name when the long name already fits the short form or short
    // names are turned off.
    if (entry.shortName.empty()) entry.shortName = entry.name;
    // Only the low 16 attribute bits are kept; the tests below therefore use the full value.
    entry.attributes = static_cast<uint16_t>(data.dwFileAttributes);
    entry.isDirectory = (data.dwFileAttributes & host::FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    entry.size = entry.isDirectory ? 0 : size;
    // Directories count as 0, and only files marked compressed cost an extra system call; other
    // files take their logical size.
    if (entry.isDirectory)
        entry.sizeOnDisk = 0;
    else if (data.dwFileAttributes & host::FILE_ATTRIBUTE_COMPRESSED)
        entry.sizeOnDisk = sizeOnDisk(joinPath(folder, entry.name), size);
    else
        entry.sizeOnDisk = size;
    entry.created = localTime(data.ftCreationTime);
    entry.lastAccess = localTime(data.ftLastAccessTime);
    entry.lastWrite = localTime(data.ftLastWriteTime);
}

// Copying the bytes avoids an unaligned read; the value is taken in the machine's byte order.
uint16_t readU16(const uint8_t* bytes, std::size_t at) {
    uint16_t value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

uint32_t readU32(const uint8_t* bytes, std::size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

} // namespace

// Both names are checked against the bytes the system returned.
bool reparsePrintName(const uint8_t* data, std::size_t returned, String& name, uint32_t& tag, uint32_t& flags) {
    if (returned < reparseNamesAt) return false;
    tag = readU32(data, 0);
    std::size_t paths;
    if (tag == host::IO_REPARSE_TAG_MOUNT_POINT)
        paths = mountPointPathsAt;
    else if (tag == host::IO_REPARSE_TAG_SYMLINK)
        paths = symbolicLinkPathsAt;
    else
        return false;
    // This check covers the name fields at 8 to 15 and, for a symbolic link, the flags at 16 to
    // 19, so the reads below stay within the returned bytes.
    if (returned < paths) return false;
    flags = tag == host::IO_REPARSE_TAG_SYMLINK ? readU32(data, mountPointPathsAt) : 0;
    // Offsets and lengths are in bytes, and the offsets count from the start of the names. Held as
    // size_t, sums of these 16-bit values cannot wrap.
    const std::size_t substituteOffset = readU16(data, reparseNamesAt);
    const std::size_t substituteLength = readU16(data, reparseNamesAt + 2);
    const std::size_t printOffset = readU16(data, reparseNamesAt + 4);
    const std::size_t printLength = readU16(data, reparseNamesAt + 6);
    if (substituteLength + 2 > returned || paths + substituteOffset + substituteLength > returned ||
        paths + printOffset + printLength > returned)
        return false;
    // Bytes become UTF-16 units: 20 bytes give 10 characters. An odd length is rounded down, and
    // the copy uses the rounded size.
    name.assign(printLength / 2, u'\0');
    std::memcpy(name.data(), data + paths + printOffset, name.size() * sizeof(Char));
    return true;
}

bool isDriveRoot(const String& path) {
    if (path.size() == 1 && path[0] == pathSeparator) return true;
    const auto root = static_cast<std::size_t>(driveOrShareLength(path));
    if (root == 0) return false;
    // With a root length of 2, "C:" and "C:\" are roots while "C:\a" is not.
    return path.size() == root || (path.size() == root + 1 && isPathSeparator(path[root]));
}

bool fileAttributesQuiet(const String& path, uint16_t& attributes) {
    const uint32_t found = attributesQuietly(path);
    if (found != host::INVALID_FILE_ATTRIBUTES) {
        attributes = static_cast<uint16_t>(found);
        return true;
    }
    // A file's directory record can often be read even when its attributes cannot be queried
    // directly, for example while the system holds the file open. If this fails too, the output is
    // left unchanged.
    FindData data;
    const Search search(fileSystemClass->findFirst(path, data));
    if (!search.valid()) return false;
    attributes = static_cast<uint16_t>(data.dwFileAttributes);
    return true;
}

bool findDirectoryEntry(const String& path, DirectoryEntry& entry) {
    FindData data;
    String searched = path;
    FileHandle handle = fileSystemClass->findFirst(path, data);
    if (handle == INVALID_HANDLE_VALUE && host::GetLastError() == host::ERROR_ACCESS_DENIED) {
        bool mountPoint = false;
        // searched is overwritten only when the target was read, and the folder passed to
        // fillEntry is then the target's.
        if (readReparseTarget(path, searched, mountPoint)) handle = fileSystemClass->findFirst(searched, data);
    }
    // The guard is made after the retry so that it owns the final handle; the first one was
    // invalid and needs no closing.
    const Search search(handle);
    if (!search.valid() || nameLength(data) < 1) return false;
    fillEntry(data, extractFilePath(searched, false), entry);
    return true;
}

// The callback's result decides whether an entry is counted, and the count it receives is the
// number accepted so far. If the first and third of three entries are accepted, it sees 0, 1, 1
// and the result is 2. Without a callback, all usable entries are counted.
int32_t enumerateDirectory(void* context, const String& folder, const String& pattern, DirectoryCallback callback) {
    FindData data;
    const Search search(fileSystemClass->findFirst(joinPath(folder, pattern), data));
    if (!search.valid()) {
        const uint32_t error = host::GetLastError();
        switch (error) {
        // The folder exists but nothing matches the pattern, which is an empty result and not an
        // error.
        case host::ERROR_FILE_NOT_FOUND:
            return 0;
        case host::ERROR_PATH_NOT_FOUND:
            throw DirectoryNotFoundError(static_cast<int32_t>(error));
        case host::ERROR_ACCESS_DENIED: {
            String target;
            bool mountPoint = false;
            if (readReparseTarget(folder, target, mountPoint))
                return enumerateDirectory(context, target, pattern, callback);
            throw DirectoryAccessDeniedError(static_cast<int32_t>(error));
        }
        default:
            throw DirectoryError(static_cast<int32_t>(error), utf16ToUtf8(folder));
        }
    }
    // One entry object is reused for the whole loop, so a callback that wants to keep it must copy
    // it.
    DirectoryEntry entry;
    int32_t count = 0;
    bool stop = false;
    do {
        // In a do-while loop, continue jumps to the condition, so findNext still advances past "."
        // and "..".
        if (nameLength(data) < 1) continue;
        fillEntry(data, folder, entry);
        if (!callback) {
            ++count;
            continue;
        }
        if (callback(context, count, entry, stop)) ++count;
        // The stop request is honoured after counting, so an accepted entry that also stops the
        // search is included.
        if (stop) return count;
    } while (fileSystemClass->findNext(search.handle(), data));
    // findNext returns false both at the end and on an error; the code tells them apart. By the
    // time an error is thrown, the callback may already have seen some entries.
    const uint32_t error = host::GetLastError();
    switch (error) {
    case host::ERROR_SUCCESS:
    case host::ERROR_NO_MORE_FILES:
        return count;
    case host::ERROR_PATH_NOT_FOUND:
        throw DirectoryNotFoundError(static_cast<int32_t>(error));
    case host::ERROR_ACCESS_DENIED:
        throw DirectoryAccessDeniedError(static_cast<int32_t>(error));
    default:
        throw DirectoryError(static_cast<int32_t>(error));
    }
}

bool readReparseTarget(const String& path, String& target, bool& mountPoint) {
    const uint32_t attributes = fileSystemClass->attributes(path);
    if (attributes == host::INVALID_FILE_ATTRIBUTES || !(attributes & host::FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // An access of 0 is enough to query the reparse data and does not need permission to read the
    // contents.
    const FileHandle link = fileSystemClass->openFile(path, 0, host::FILE_SHARE_READ | host::FILE_SHARE_WRITE, nullptr,
                                                      host::OPEN_EXISTING, reparseOpenFlags, 0);
    if (link == INVALID_HANDLE_VALUE || link == 0) return false;
    std::vector<uint8_t> data(host::MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    uint32_t returned = 0;
    const bool read = host::DeviceIoControl(link, host::FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                            static_cast<uint32_t>(data.size()), &returned, nullptr);
    // The link is closed before the result is examined, so the returns below have no handle left
    // to release.
    fileSystemClass->closeHandle(link);
    String name;
    uint32_t tag = 0;
    uint32_t flags = 0;
    // The reported length is capped at the buffer's size before it serves as the bound for
    // parsing. target and mountPoint are written only after this succeeds.
    if (!read || !reparsePrintName(data.data(), std::min<std::size_t>(returned, data.size()), name, tag, flags))
        return false;
    // A relative link names its target from its own folder, not from the current one.
    target =
        flags & host::SYMLINK_FLAG_RELATIVE ? resolvePath(extractFilePath(path, false), name, pathSeparator) : name;
    mountPoint = tag == host::IO_REPARSE_TAG_MOUNT_POINT;
    return true;
}

} // namespace zt

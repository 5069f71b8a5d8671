#pragma once
// File-system questions of the shell-facing code: one path's entry, the entries of a folder,
// attributes without error boxes, whether a path is only a root, and the target of a symbolic
// link (or junction), which both lookups follow when the system denies access to the link.
#include <cstdint>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"
#include "foundation/threads/clock.h"

namespace zt {

struct DirectoryEntry {
    String name;
    // 1-based position of the last '.' of the name, or its length + 1.
    int32_t extensionPos = 0;
    // The 8.3 name when the system has one, else the name.
    String shortName;
    uint16_t attributes = 0;
    bool isDirectory = false;
    int64_t size = 0;
    // A compressed file's stored size, any other file's size (also when the compressed size
    // cannot be asked), 0 for a folder.
    int64_t sizeOnDisk = 0;
    // Local times.
    SystemTime created{};
    SystemTime lastAccess{};
    SystemTime lastWrite{};
};

ZT_OS_ERROR(DirectoryError)
ZT_OS_ERROR(DirectoryAccessDeniedError)
ZT_OS_ERROR(DirectoryNotFoundError)

// Counts an entry when it answers true; setting stop ends the enumeration after it.
using DirectoryCallback = bool (*)(void* context, int32_t count, const DirectoryEntry& entry, bool& stop);

// True for "/" and for a drive or share root, with or without one trailing separator.
bool isDriveRoot(const String& path);
bool fileAttributesQuiet(const String& path, uint16_t& attributes);
bool findDirectoryEntry(const String& path, DirectoryEntry& entry);
// The entries of folder that match pattern ("." and ".." never count); without a callback each
// counts. No match is 0; a missing folder raises DirectoryNotFoundError, a denied one that is
// not a link DirectoryAccessDeniedError, any other failure DirectoryError.
int32_t enumerateDirectory(void* context, const String& folder, const String& pattern, DirectoryCallback callback);
// The target of a symbolic link or mount point; a relative link's target is given from the
// link's folder.
bool readReparseTarget(const String& path, String& target, bool& mountPoint);
// The print name of the reparse data the system returned (returned bytes of it), with the tag
// and a link's flags; false for another tag or names that do not lie within the bytes.
bool reparsePrintName(const uint8_t* data, std::size_t returned, String& name, uint32_t& tag, uint32_t& flags);

} // namespace zt

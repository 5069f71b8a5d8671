/*
 * Finds shell item lists for paths and offers the memory and naming helpers this takes.
 * pidlFromPath first lets the shell parse the whole path, then falls back to one segment at a
 * time, searching a folder's children by display name and joining the partial lists. The lists
 * come from the shared allocator, so the start must run before any of this and lists must be freed
 * before the stop.
 */
#include "platform/shell/shell_namespace.h"

#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "platform/shell/shell_interfaces.h"

namespace zt {

host::IShellFolder* namespaceDesktopFolder = nullptr;
host::IMalloc* namespaceAllocator = nullptr;

namespace {

// Hidden children are included so that a path through one can still be matched.
constexpr uint32_t allChildren = host::SHCONTF_FOLDERS | host::SHCONTF_NONFOLDERS | host::SHCONTF_INCLUDEHIDDEN;
// The display names a child is compared by: exactly, then without regard to case.
constexpr uint32_t exactNameFlags = 0xA001;
constexpr uint32_t caselessNameFlags = 0x6001;

bool comInitialised = false;

host::IShellFolder* folderOrDesktop(host::IShellFolder* folder) {
    return folder ? folder : namespaceDesktopFolder;
}

// Items follow each other at any byte offset, so the size is copied out rather than read through a
// possibly misaligned pointer.
uint16_t itemSize(const uint8_t* at) {
    uint16_t size;
    std::memcpy(&size, at, sizeof size);
    return size;
}

// The first segment of a path and the rest after the separator that ends it. A path that starts
// with separators (a share, or a native absolute path) begins with them and the next name; a
// drive's segment takes all but the last of the separators after its colon.
void splitFirstSegment(const String& path, String& segment, String& rest) {
    const std::size_t n = path.size();
    std::size_t end = 0;
    while (end < n && isPathSeparator(path[end])) ++end;
    while (end < n && !isPathSeparator(path[end])) ++end;
    std::size_t restStart = end + 1;
    // With C: followed by two separators and a, end moves from 2 to 3 and restStart becomes 4: the
    // segment keeps one separator and the rest is a. With one separator the segment is just C:.
    if (end < n && end > 0 && path[end - 1] == u':' && !isPathSeparator(path[0])) {
        std::size_t after = end;
        while (after < n && isPathSeparator(path[after])) ++after;
        end = after - 1;
        restStart = after;
    }
    segment = path.substr(0, end);
    rest = restStart < n ? path.substr(restStart) : String();
}

// Asks the folder's parser first and goes through the children only when that fails. On success
// the caller owns list.
bool findChildItem(host::IShellFolder* folder, const String& name, host::ITEMIDLIST*& list, uint32_t* attributes) {
    list = nullptr;
    if (host::SUCCEEDED(folder->ParseDisplayName(0, nullptr, name.c_str(), nullptr, &list, attributes)) && list)
        return true;
    list = nullptr;
    host::IEnumIDList* children = nullptr;
    if (host::FAILED(folder->EnumObjects(0, allChildren, &children)) || !children) return false;
    host::ITEMIDLIST* child = nullptr;
    uint32_t fetched = 0;
    while (children->Next(1, &child, &fetched) == host::S_OK && fetched == 1 && child) {
        if (shellDisplayName(folder, child, exactNameFlags) == name ||
            sameTextIgnoringCase(shellDisplayName(folder, child, caselessNameFlags), name)) {
            const host::ITEMIDLIST* found = child;
            if (attributes) folder->GetAttributesOf(1, &found, attributes);
            // The match passes to the caller, and leaving the loop here skips the free that every
            // other child gets.
            list = child;
            break;
        }
        freeShellMemory(child);
    }
    children->Release();
    return list != nullptr;
}

} // namespace

// The caller must release the result; it is null while the module is not running.
host::IShellFolder* desktopShellFolder() {
    if (namespaceDesktopFolder) namespaceDesktopFolder->AddRef();
    return namespaceDesktopFolder;
}

// Calls itself on the rest of the path, which is shorter each time, so the recursion ends. The
// resulting list is relative to the folder passed in.
bool pidlFromPath(host::IShellFolder* folder, const String& path, host::ITEMIDLIST*& list, uint32_t* attributes) {
    list = nullptr;
    host::IShellFolder* parent = folderOrDesktop(folder);
    if (!parent) return false;
    if (host::SUCCEEDED(parent->ParseDisplayName(0, nullptr, path.c_str(), nullptr, &list, attributes)) && list)
        return true;
    list = nullptr;
    String segment;
    String rest;
    splitFirstSegment(path, segment, rest);
    if (segment.empty()) return false;
    // The caller's attributes describe the item the whole path names, not the folders on the way.
    uint32_t passing = attributes ? *attributes : 0;
    // child is this level's own list: it is either handed over as the result or freed before
    // returning.
    host::ITEMIDLIST* child = nullptr;
    if (!findChildItem(parent, segment, child, rest.empty() ? attributes : &passing)) return false;
    if (rest.empty()) {
        list = child;
        return true;
    }
    host::IShellFolder* childFolder = nullptr;
    if (host::SUCCEEDED(
            parent->BindToObject(child, nullptr, host::IID_IShellFolder, reinterpret_cast<void**>(&childFolder))) &&
        childFolder) {
        host::ITEMIDLIST* restList = nullptr;
        if (pidlFromPath(childFolder, rest, restList, attributes)) {
            // restList is relative to childFolder, so child goes in front to make it relative to
            // parent. The joined list is a copy, and both parts are freed. If no memory is left it
            // is null and the call returns false.
            list = combineItemIdLists(child, restList);
            freeShellMemory(restList);
        }
        childFolder->Release();
    }
    freeShellMemory(child);
    return list != nullptr;
}

int32_t itemIdListSize(const host::ITEMIDLIST* list) {
    if (!list) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(list);
    // Starts with the 2 bytes of the terminator, so size - 2 is the offset of the next item. Items
    // of 20 and 30 bytes give 2, 22, 52, with the terminator found at 50.
    int32_t size = 2;
    for (uint16_t item = itemSize(bytes); item != 0; item = itemSize(bytes + size - 2)) size += item;
    return size;
}

host::ITEMIDLIST* combineItemIdLists(const host::ITEMIDLIST* first, const host::ITEMIDLIST* second) {
    ZT_ASSERT(second, "combineItemIdLists needs a second list");
    // Leaves out the first list's terminator, which would end the joined list early: lists of 52
    // and 22 bytes make one of 72.
    const int32_t firstSize = first ? itemIdListSize(first) - 2 : 0;
    const int32_t secondSize = itemIdListSize(second);
    auto* block = static_cast<uint8_t*>(allocShellMemory(static_cast<std::size_t>(firstSize + secondSize)));
    if (!block) return nullptr;
    if (first) std::memcpy(block, first, static_cast<std::size_t>(firstSize));
    std::memcpy(block + firstSize, second, static_cast<std::size_t>(secondSize));
    return reinterpret_cast<host::ITEMIDLIST*>(block);
}

void* allocShellMemory(std::size_t size) {
    return namespaceAllocator ? namespaceAllocator->Alloc(size) : nullptr;
}

// DidAlloc may also answer -1 when it cannot tell; that counts as not ours, and the block and
// pointer stay as they were.
bool freeShellMemory(void*& block) {
    if (!block || !namespaceAllocator || namespaceAllocator->DidAlloc(block) <= 0) return false;
    namespaceAllocator->Free(block);
    block = nullptr;
    return true;
}

// The folder chooses which form the name comes back in, so each one is handled. Only the wide
// string is separate memory, freed once its text is copied.
String shellDisplayName(host::IShellFolder* folder, const host::ITEMIDLIST* item, uint32_t flags) {
    host::IShellFolder* parent = folderOrDesktop(folder);
    if (!parent) return {};
    host::STRRET name{};
    if (host::FAILED(parent->GetDisplayNameOf(item, flags, &name))) return {};
    switch (name.uType) {
    case host::STRRET_WSTR: {
        if (!name.pOleStr) return {};
        String text = name.pOleStr;
        freeShellMemory(name.pOleStr);
        return text;
    }
    case host::STRRET_OFFSET: {
        // The text lies inside the item; it is read no further than the item's end.
        const auto size = static_cast<std::size_t>(itemIdListSize(item));
        if (name.uOffset >= size) return {};
        const char* text = reinterpret_cast<const char*>(item) + name.uOffset;
        return fromAnsiString(AnsiString(text, strnlen(text, size - name.uOffset)));
    }
    case host::STRRET_CSTR:
        // The length is bounded by the buffer, in case the name fills it without a terminating
        // zero.
        return fromAnsiString(AnsiString(name.cStr, strnlen(name.cStr, sizeof name.cStr)));
    default:
        return {};
    }
}

void startShellNamespaceModule() {
    comInitialised = takeShellInterfaces(namespaceDesktopFolder, namespaceAllocator);
}

// The pointers are nulled through their references and the flag is cleared, so a second stop does
// not uninitialise COM again.
void stopShellNamespaceModule() {
    releaseShellInterfaces(namespaceDesktopFolder, namespaceAllocator, comInitialised);
    comInitialised = false;
}

} // namespace zt

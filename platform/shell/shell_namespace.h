#pragma once
// The shell's own identifiers for file-system paths: item-ID lists relative to the desktop
// folder, made even where the shell's parser refuses a path as a whole (a segment written in
// another letter case, a doubled separator), with the small list operations and display names
// that the context menu needs. The module keeps the desktop folder and the shell's allocator
// for the whole run. Main thread only.
#include <cstdint>

#include "foundation/core/types.h"
#include "host/shell/shell_folder.h"

namespace zt {

extern host::IShellFolder* namespaceDesktopFolder;
extern host::IMalloc* namespaceAllocator;

// A new reference to the desktop folder.
host::IShellFolder* desktopShellFolder();
// A null folder is the desktop; the caller frees the list with freeShellMemory. attributes (may
// be null): in, the attributes asked for; out, those of them the item has.
bool pidlFromPath(host::IShellFolder* folder, const String& path, host::ITEMIDLIST*& list, uint32_t* attributes);
// 0 for null, else 2 + the sizes of the items.
int32_t itemIdListSize(const host::ITEMIDLIST* list);
// A new list: first without its terminator (nothing for null), then second.
host::ITEMIDLIST* combineItemIdLists(const host::ITEMIDLIST* first, const host::ITEMIDLIST* second);
void* allocShellMemory(std::size_t size);
// Frees a block only when the allocator gave it, and then sets it to null.
bool freeShellMemory(void*& block);
template <typename T> bool freeShellMemory(T*& block) {
    void* raw = block;
    const bool freed = freeShellMemory(raw);
    block = static_cast<T*>(raw);
    return freed;
}
// A null folder is the desktop; any failure or an unknown STRRET form gives an empty text.
String shellDisplayName(host::IShellFolder* folder, const host::ITEMIDLIST* item, uint32_t flags);

void startShellNamespaceModule();
void stopShellNamespaceModule();

} // namespace zt

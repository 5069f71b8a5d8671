/*
 * Presents directories as folder objects that each keep one native path. Item-ID lists and display
 * names become path segments, which pathBelow joins to that path for a fresh look at the disk, so
 * files that change between calls are seen as they are now. BindToObject wraps the joined path in
 * a further folder, while EnumObjects reads a directory once and hands its sorted names to a
 * FolderItems. The lists that come out are relative to the folder that made them and must be given
 * back to that folder.
 */
#include "host/shell/shell_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "host/shell/com_object.h"
#include "host/shell/item_id_lists.h"
#include "host/shell/name_enumeration.h"
#include "host/shell/special_folders.h"

namespace host {

namespace {

// Takes errno by value, so callers must pass it before another library call can overwrite it.
HRESULT fromErrno(int err) {
    return HRESULT_FROM_WIN32(errorFromErrno(err));
}

bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// "/home/ann" gives "ann"; a path with nothing after its last '/' comes back whole, so "/" stays
// "/".
std::u16string lastName(const std::u16string& path) {
    const std::size_t cut = path.find_last_of(u'/');
    return cut == std::u16string::npos || cut + 1 == path.size() ? path : path.substr(cut + 1);
}

// The attributes of the entry at a path, or false with an HRESULT when there is none.
HRESULT attributesOf(const std::u16string& path, uint32_t& attributes) {
    const std::string native = nativeName(path);
    struct stat link;
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    if (::lstat(native.c_str(), &link) != 0) return fromErrno(errno);
    struct stat target = link;
    attributes = SFGAO_FILESYSTEM;
    if (S_ISLNK(link.st_mode)) {
        attributes |= SFGAO_LINK;
        // A dangling link falls back to its own status, which is neither directory nor regular
        // file, and so gets no folder or stream bit.
        if (::stat(native.c_str(), &target) != 0) target = link;
    }
    // The type is the target's: a link to a directory carries both SFGAO_LINK and SFGAO_FOLDER,
    // which lets BindToObject open it.
    if (S_ISDIR(target.st_mode))
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    else if (S_ISREG(target.st_mode))
        attributes |= SFGAO_STREAM;
    if (lastName(path).starts_with(u'.')) attributes |= SFGAO_HIDDEN;
    // access follows links and fails for a missing target too, so a dangling link also reports
    // read-only.
    if (::access(native.c_str(), W_OK) != 0) attributes |= SFGAO_READONLY;
    return S_OK;
}

// Follows links; an entry that cannot be examined counts as no folder, so EnumObjects lists it
// with the non-folders.
bool isFolder(const std::u16string& path) {
    struct stat st;
    return ::stat(nativeName(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Clone in the base builds a copy through this constructor, so its (names, position) signature
// must stay.
class FolderItems final : public NameEnumeration<FolderItems, IEnumIDList, ITEMIDLIST> {
public:
    FolderItems(std::vector<std::u16string> names, std::size_t next)
        : NameEnumeration(std::move(names), next) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return answer(iid, IID_IEnumIDList, object); }
    ITEMIDLIST* make(const std::u16string& name) { return makeItemIdList({name}); }
};

// A folder of the file system; the desktop is the one whose path is empty (the root).
class FileSystemFolder final : public ComObject<IShellFolder> {
public:
    explicit FileSystemFolder(std::u16string path)
        : path_(std::move(path)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return answer(iid, IID_IShellFolder, object); }

    HRESULT ParseDisplayName(HWND, IBindCtx*, const char16_t* displayName, uint32_t* eaten, ITEMIDLIST** list,
                             uint32_t* attributes) override {
        if (!list) return E_POINTER;
        *list = nullptr;
        // A null name is read as empty and is refused below, on the desktop by its first check and
        // elsewhere for having no segments.
        const std::u16string text = displayName ? displayName : u"";
        // The desktop takes native paths, which start at the root.
        if (isDesktop() && (text.empty() || !isSeparator(text[0]))) return E_INVALIDARG;
        // On the desktop "/home\ann" gives "home" and "ann". In other folders a leading separator
        // is passed over as an empty segment, so "/docs" means "docs" below this folder.
        const std::vector<std::u16string> names = pathSegments(text, true);
        if (names.empty()) return E_INVALIDARG;
        // itemNames rejects lists holding these names, so a list made from them could not be used
        // again.
        for (const std::u16string& name : names)
            if (name == u"." || name == u"..") return E_INVALIDARG;
        uint32_t found = 0;
        // The entry must exist before a list is made for it; its attributes are kept for the
        // caller's mask.
        if (const HRESULT result = attributesOf(pathBelow(path_, names), found); FAILED(result)) return result;
        *list = makeItemIdList(names);
        if (!*list) return E_OUTOFMEMORY;
        if (eaten) *eaten = static_cast<uint32_t>(text.size());
        // Asked for SFGAO_FOLDER and SFGAO_LINK, a plain directory answers with SFGAO_FOLDER
        // alone.
        if (attributes) *attributes &= found;
        return S_OK;
    }

    HRESULT EnumObjects(HWND, uint32_t flags, IEnumIDList** items) override {
        if (!items) return E_POINTER;
        *items = nullptr;
        // The desktop's empty path would not open, so it is spelled "/" here; pathBelow takes the
        // empty form.
        const std::string folder = nativeName(isDesktop() ? u"/" : path_);
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
        if (!dir) return fromErrno(errno);
        std::vector<std::u16string> names;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
            const std::u16string wide = wideName(name);
            const bool folderEntry = isFolder(pathBelow(path_, {wide}));
            // Each kind needs its own flag, so with neither flag set the enumeration is empty.
            if (folderEntry ? !(flags & SHCONTF_FOLDERS) : !(flags & SHCONTF_NONFOLDERS)) continue;
            names.push_back(wide);
        }
        // readdir promises no order. Sorting compares UTF-16 units, so "B" (0x42) comes before "a"
        // (0x61).
        std::sort(names.begin(), names.end());
        *items = new FolderItems(std::move(names), 0);
        return S_OK;
    }

    HRESULT BindToObject(const ITEMIDLIST* list, IBindCtx*, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        std::vector<std::u16string> names;
        // The empty list is refused here, so a folder cannot be bound to itself.
        if (!itemNames(list, names) || names.empty()) return E_INVALIDARG;
        const std::u16string path = pathBelow(path_, names);
        uint32_t found = 0;
        if (const HRESULT result = attributesOf(path, found); FAILED(result)) return result;
        if (!(found & SFGAO_FOLDER)) return E_INVALIDARG;
        auto* folder = new FileSystemFolder(path);
        const HRESULT result = folder->QueryInterface(iid, object);
        // Drops the creating reference; after a successful QueryInterface the caller's own
        // reference keeps the folder alive.
        folder->Release();
        return result;
    }

    HRESULT BindToStorage(const ITEMIDLIST*, IBindCtx*, REFIID, void** object) override { return refuse(object); }
    HRESULT CompareIDs(LPARAM, const ITEMIDLIST*, const ITEMIDLIST*) override { return E_NOTIMPL; }
    HRESULT CreateViewObject(HWND, REFIID, void** object) override { return refuse(object); }

    HRESULT GetAttributesOf(uint32_t count, const ITEMIDLIST** items, uint32_t* attributes) override {
        if (!attributes || (count > 0 && !items)) return E_POINTER;
        // Starts from the bits asked for and loses those an item lacks. With no items the mask
        // comes back unchanged, and an error on the way leaves the caller's value as it was.
        uint32_t common = *attributes;
        for (uint32_t i = 0; i < count; ++i) {
            std::vector<std::u16string> names;
            if (!itemNames(items[i], names) || names.empty()) return E_INVALIDARG;
            uint32_t found = 0;
            if (const HRESULT result = attributesOf(pathBelow(path_, names), found); FAILED(result)) return result;
            common &= found;
        }
        *attributes = common;
        return S_OK;
    }

    HRESULT GetUIObjectOf(HWND, uint32_t, const ITEMIDLIST**, REFIID, uint32_t*, void** object) override {
        return refuse(object);
    }

    // Works from the names alone without looking at the disk, so an entry deleted since its list
    // was made still has a display name.
    HRESULT GetDisplayNameOf(const ITEMIDLIST* list, uint32_t flags, STRRET* name) override {
        if (!name) return E_POINTER;
        std::vector<std::u16string> names;
        if (!itemNames(list, names)) return E_INVALIDARG;
        // The empty list stands for the folder itself; the desktop's own path is the user's
        // desktop folder, as it is for the special-folder lookup.
        const std::u16string path = names.empty() && isDesktop() ? desktopDirectory() : pathBelow(path_, names);
        // SHGDN_INFOLDER wins over SHGDN_FORPARSING: for "/home/ann/a.txt", 0x8000 gives the whole
        // path, while 0 and 0x8001 give "a.txt".
        const std::u16string text = (flags & SHGDN_INFOLDER) || !(flags & SHGDN_FORPARSING) ? lastName(path) : path;
        // One more unit for the closing zero. The caller frees the text through the task
        // allocator, and the STRRET is filled only once the allocation has succeeded.
        auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
        if (!copy) return E_OUTOFMEMORY;
        std::copy(text.begin(), text.end(), copy);
        copy[text.size()] = 0;
        name->uType = STRRET_WSTR;
        name->pOleStr = copy;
        return S_OK;
    }

    HRESULT SetNameOf(HWND, const ITEMIDLIST*, const char16_t*, uint32_t, ITEMIDLIST** newList) override {
        if (newList) *newList = nullptr;
        return E_NOTIMPL;
    }

protected:
private:
    // The root is marked by the empty path, not by "/"; the checks in this class depend on that
    // spelling.
    bool isDesktop() const { return path_.empty(); }
    static HRESULT refuse(void** object) {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }

    std::u16string path_;
};

} // namespace

// Each call makes a new desktop object, which the caller must release.
HRESULT SHGetDesktopFolder(IShellFolder** folder) {
    if (!folder) return E_POINTER;
    *folder = new FileSystemFolder(u"");
    return S_OK;
}

HRESULT SHGetMalloc(IMalloc** allocator) {
    if (!allocator) return E_POINTER;
    *allocator = taskAllocator();
    return S_OK;
}

} // namespace host

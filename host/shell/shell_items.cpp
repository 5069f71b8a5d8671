/*
 * Wraps paths as shell items and hands out collections of them. makeShellItem and
 * makeShellItemArray pass paths through normalPath, so that separators agree and two items can be
 * compared as text. Arrays and enumerations hold paths rather than items and make a new item
 * whenever one is asked for. SHCreateItemFromParsingName demands that the path exist, whereas
 * makeShellItem does not look at the disk. shellItemPath reads a path back through the item's
 * public interface and so needs no knowledge of the class behind it.
 */
#include "host/shell/shell_items.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "host/shell/com_object.h"
#include "host/shell/name_enumeration.h"

namespace host {

namespace {

// The path with '/' separating, one trailing separator dropped (the root stays "/").
std::u16string normalPath(std::u16string path) {
    // Backslashes are turned first so that trailing ones are dropped too: "\home\ann\" becomes
    // "/home/ann". Doubled separators inside the path, "." and ".." stay as they are.
    std::replace(path.begin(), path.end(), u'\\', u'/');
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    return path;
}

// The copied length takes in the closing zero that c_str supplies. The receiver frees the text
// with CoTaskMemFree.
char16_t* allocatedText(const std::u16string& text) {
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (!copy) return nullptr;
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return copy;
}

class FileSystemItem final : public ComObject<IShellItem> {
public:
    explicit FileSystemItem(std::u16string path)
        : path_(std::move(path)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return answer(iid, IID_IShellItem, object); }

    HRESULT BindToHandler(IBindCtx*, REFIID, REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetParent(IShellItem** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        if (path_ == u"/") return S_FALSE;
        // For "/home/ann" the cut is 5 and the parent "/home"; for "/home" it is 0, where the
        // substring would be empty, so the root is named outright.
        const std::size_t cut = path_.find_last_of(u'/');
        *parent = new FileSystemItem(cut == 0 ? u"/" : path_.substr(0, cut));
        return S_OK;
    }

    HRESULT GetDisplayName(uint32_t kind, char16_t** name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        // The last name of "/home/ann" starts after the '/' at 5, giving "ann". The root has
        // nothing after its separator and is kept whole. An unknown kind returns before anything
        // is allocated.
        std::u16string text;
        if (kind == SIGDN_FILESYSPATH)
            text = path_;
        else if (kind == SIGDN_NORMALDISPLAY || kind == SIGDN_PARENTRELATIVEPARSING)
            text = path_ == u"/" ? path_ : path_.substr(path_.find_last_of(u'/') + 1);
        else
            return E_INVALIDARG;
        *name = allocatedText(text);
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT GetAttributes(uint32_t mask, uint32_t* attributes) override {
        if (!attributes) return E_POINTER;
        struct stat st;
        uint32_t own = SFGAO_FILESYSTEM;
        // A path that does not exist is no error here: the item then reports SFGAO_FILESYSTEM
        // alone, which suits items for files still to be made. stat follows links, so a link to a
        // directory is a folder.
        if (::stat(nativeName(path_).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            own |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        *attributes = own & mask;
        // S_FALSE tells that some requested bit is missing: a regular file asked for
        // SFGAO_FILESYSTEM and SFGAO_FOLDER returns the first bit with S_FALSE.
        return *attributes == mask ? S_OK : S_FALSE;
    }

    HRESULT Compare(IShellItem* other, uint32_t, int32_t* order) override {
        if (!other || !order) return E_POINTER;
        // Compares spelling, not files: case matters, and a link differs from its target.
        const bool same = shellItemPath(other) == path_;
        *order = same ? 0 : 1;
        return same ? S_OK : S_FALSE;
    }

private:
    std::u16string path_;
};

// Items are made as Next reaches them, so a path that has vanished from the disk still yields its
// item.
class ItemEnumeration final : public NameEnumeration<ItemEnumeration, IEnumShellItems, IShellItem> {
public:
    ItemEnumeration(std::vector<std::u16string> paths, std::size_t next)
        : NameEnumeration(std::move(paths), next) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return answer(iid, IID_IEnumShellItems, object); }
    IShellItem* make(const std::u16string& path) { return makeShellItem(path); }
};

class ItemArray final : public ComObject<IShellItemArray> {
public:
    explicit ItemArray(std::vector<std::u16string> paths)
        : paths_(std::move(paths)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return answer(iid, IID_IShellItemArray, object); }

    HRESULT BindToHandler(IBindCtx*, REFIID, REFIID, void** object) override { return notImplemented(object); }
    HRESULT GetPropertyStore(uint32_t, REFIID, void** object) override { return notImplemented(object); }
    HRESULT GetPropertyDescriptionList(const void*, REFIID, void** object) override { return notImplemented(object); }
    HRESULT GetAttributes(uint32_t, uint32_t, uint32_t*) override { return E_NOTIMPL; }

    HRESULT GetCount(uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<uint32_t>(paths_.size());
        return S_OK;
    }
    // Asking twice for one index gives two separate objects, each for the caller to release. An
    // index at or past the count gives null with E_INVALIDARG.
    HRESULT GetItemAt(uint32_t index, IShellItem** item) override {
        if (!item) return E_POINTER;
        *item = index < paths_.size() ? makeShellItem(paths_[index]) : nullptr;
        return *item ? S_OK : E_INVALIDARG;
    }
    HRESULT EnumItems(IEnumShellItems** items) override {
        // The enumeration receives its own copy of the paths and can outlive the array.
        if (!items) return E_POINTER;
        *items = new ItemEnumeration(paths_, 0);
        return S_OK;
    }

private:
    static HRESULT notImplemented(void** object) {
        if (object) *object = nullptr;
        return E_NOTIMPL;
    }

    std::vector<std::u16string> paths_;
};

} // namespace

HRESULT SHCreateItemFromParsingName(const char16_t* path, IBindCtx*, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    const std::u16string text = normalPath(path ? path : u"");
    // Catches a null argument as well, since that was read as empty text.
    if (text.empty() || text.front() != u'/') return E_INVALIDARG;
    struct stat st;
    // stat follows links, so a dangling link fails here although the folder's ParseDisplayName
    // accepts one.
    if (::stat(nativeName(text).c_str(), &st) != 0) return HRESULT_FROM_WIN32(errorFromErrno(errno));
    IShellItem* item = makeShellItem(text);
    const HRESULT result = item->QueryInterface(iid, object);
    // Gives up the creating reference, leaving the one QueryInterface handed to the caller.
    item->Release();
    return result;
}

IShellItem* makeShellItem(const std::u16string& path) {
    return new FileSystemItem(normalPath(path));
}

IShellItemArray* makeShellItemArray(const std::vector<std::u16string>& paths) {
    std::vector<std::u16string> own;
    // Order and duplicates are kept, so indexes in the array match those of the given paths.
    for (const std::u16string& p : paths) own.push_back(normalPath(p));
    return new ItemArray(std::move(own));
}

std::u16string shellItemPath(IShellItem* item) {
    if (!item) return {};
    char16_t* name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) return {};
    // Copied before the allocated name is freed. A failing GetDisplayName gives an empty path,
    // just as a null item does.
    std::u16string path = name;
    CoTaskMemFree(name);
    return path;
}

} // namespace host

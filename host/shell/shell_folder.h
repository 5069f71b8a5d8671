#pragma once
// The shell namespace over the file system. The desktop folder is the file-system root: it
// parses absolute native paths, and its children are the root's entries. An item-ID list is a
// run of items, each a u16 size (counting itself) and the UTF-16 name of one path segment, ended
// by a u16 of 0; lists handed out come from the task allocator. Folders below the desktop take
// names relative to themselves. Names split at '/' and at '\'.
#include <cstdint>

#include "host/kernel/file_system.h"
#include "host/shell/com.h"

namespace host {

#pragma pack(push, 1)
struct SHITEMID {
    uint16_t cb;
    uint8_t abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)

constexpr uint32_t STRRET_WSTR = 0;
constexpr uint32_t STRRET_OFFSET = 1;
constexpr uint32_t STRRET_CSTR = 2;

struct STRRET {
    uint32_t uType;
    union {
        char16_t* pOleStr;
        uint32_t uOffset;
        char cStr[MAX_PATH];
    };
};

// Display-name kinds.
constexpr uint32_t SHGDN_NORMAL = 0x0000;
constexpr uint32_t SHGDN_INFOLDER = 0x0001;
constexpr uint32_t SHGDN_FOREDITING = 0x1000;
constexpr uint32_t SHGDN_FORADDRESSBAR = 0x4000;
constexpr uint32_t SHGDN_FORPARSING = 0x8000;

// Enumeration flags.
constexpr uint32_t SHCONTF_FOLDERS = 0x0020;
constexpr uint32_t SHCONTF_NONFOLDERS = 0x0040;
constexpr uint32_t SHCONTF_INCLUDEHIDDEN = 0x0080;

// Item attributes.
constexpr uint32_t SFGAO_LINK = 0x00010000;
constexpr uint32_t SFGAO_READONLY = 0x00040000;
constexpr uint32_t SFGAO_HIDDEN = 0x00080000;
constexpr uint32_t SFGAO_STREAM = 0x00400000;
constexpr uint32_t SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr uint32_t SFGAO_FOLDER = 0x20000000;
constexpr uint32_t SFGAO_FILESYSTEM = 0x40000000;

constexpr IID IID_IShellFolder{0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IEnumIDList{0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr CLSID CLSID_ShellDesktop{0x00021400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IBindCtx;

class IEnumIDList : public IUnknown {
public:
    // S_OK when count items came, S_FALSE when fewer did (fetched tells how many).
    virtual HRESULT Next(uint32_t count, ITEMIDLIST** items, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumIDList** copy) = 0;

protected:
    ~IEnumIDList() = default;
};

// The operations the namespace answers are ParseDisplayName, EnumObjects, BindToObject,
// GetAttributesOf and GetDisplayNameOf; the others give E_NOTIMPL.
class IShellFolder : public IUnknown {
public:
    // attributes: in, the attributes asked for; out, those of them the item has.
    virtual HRESULT ParseDisplayName(HWND window, IBindCtx* bindContext, const char16_t* displayName, uint32_t* eaten,
                                     ITEMIDLIST** list, uint32_t* attributes) = 0;
    virtual HRESULT EnumObjects(HWND window, uint32_t flags, IEnumIDList** items) = 0;
    virtual HRESULT BindToObject(const ITEMIDLIST* list, IBindCtx* bindContext, REFIID iid, void** object) = 0;
    virtual HRESULT BindToStorage(const ITEMIDLIST* list, IBindCtx* bindContext, REFIID iid, void** object) = 0;
    virtual HRESULT CompareIDs(LPARAM how, const ITEMIDLIST* first, const ITEMIDLIST* second) = 0;
    virtual HRESULT CreateViewObject(HWND owner, REFIID iid, void** object) = 0;
    // attributes: in, those asked for; out, those of them that every item has.
    virtual HRESULT GetAttributesOf(uint32_t count, const ITEMIDLIST** items, uint32_t* attributes) = 0;
    virtual HRESULT GetUIObjectOf(HWND owner, uint32_t count, const ITEMIDLIST** items, REFIID iid, uint32_t* reserved,
                                  void** object) = 0;
    // An INFOLDER name is the item's own name; otherwise FORPARSING gives its full path and the
    // plain kinds its name. The text comes as STRRET_WSTR, allocated from the task allocator.
    virtual HRESULT GetDisplayNameOf(const ITEMIDLIST* list, uint32_t flags, STRRET* name) = 0;
    virtual HRESULT SetNameOf(HWND owner, const ITEMIDLIST* list, const char16_t* name, uint32_t flags,
                              ITEMIDLIST** newList) = 0;

protected:
    ~IShellFolder() = default;
};

HRESULT SHGetDesktopFolder(IShellFolder** folder);
// The task allocator.
HRESULT SHGetMalloc(IMalloc** allocator);

} // namespace host

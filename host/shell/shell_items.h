#pragma once
// Shell items of the file-system namespace: one item per existing path, its display names, and
// arrays of items as the file dialogs hand their results out. Names come from the task
// allocator.
#include <cstdint>
#include <string>
#include <vector>

#include "host/shell/shell_folder.h"

namespace host {

// Display-name kinds of shell items.
constexpr uint32_t SIGDN_NORMALDISPLAY = 0x00000000;
constexpr uint32_t SIGDN_PARENTRELATIVEPARSING = 0x80018001;
constexpr uint32_t SIGDN_FILESYSPATH = 0x80058000;

constexpr IID IID_IShellItem{0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
constexpr IID IID_IShellItemArray{0xB63EA76D, 0x1F85, 0x456F, {0xA1, 0x9C, 0x48, 0x15, 0x9E, 0xFA, 0x85, 0x8B}};
constexpr IID IID_IEnumShellItems{0x70629033, 0xE363, 0x4A28, {0xA5, 0x67, 0x0D, 0xB7, 0x80, 0x06, 0xE6, 0xD7}};

// The operations answered are GetParent, GetDisplayName, GetAttributes and Compare; binding
// gives E_NOTIMPL.
class IShellItem : public IUnknown {
public:
    virtual HRESULT BindToHandler(IBindCtx* bindContext, REFIID handler, REFIID iid, void** object) = 0;
    // S_FALSE and null for the root.
    virtual HRESULT GetParent(IShellItem** parent) = 0;
    // SIGDN_FILESYSPATH: the path; SIGDN_NORMALDISPLAY and SIGDN_PARENTRELATIVEPARSING: the last
    // name ("/" for the root). E_INVALIDARG for other kinds.
    virtual HRESULT GetDisplayName(uint32_t kind, char16_t** name) = 0;
    virtual HRESULT GetAttributes(uint32_t mask, uint32_t* attributes) = 0;
    // S_OK and 0 for the same path, S_FALSE and 1 otherwise.
    virtual HRESULT Compare(IShellItem* other, uint32_t hint, int32_t* order) = 0;

protected:
    ~IShellItem() = default;
};

class IEnumShellItems : public IUnknown {
public:
    // S_OK when count items came, S_FALSE when fewer did.
    virtual HRESULT Next(uint32_t count, IShellItem** items, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumShellItems** copy) = 0;

protected:
    ~IEnumShellItems() = default;
};

// The operations answered are GetCount, GetItemAt and EnumItems; the others give E_NOTIMPL.
class IShellItemArray : public IUnknown {
public:
    virtual HRESULT BindToHandler(IBindCtx* bindContext, REFIID handler, REFIID iid, void** object) = 0;
    virtual HRESULT GetPropertyStore(uint32_t flags, REFIID iid, void** object) = 0;
    virtual HRESULT GetPropertyDescriptionList(const void* key, REFIID iid, void** object) = 0;
    virtual HRESULT GetAttributes(uint32_t how, uint32_t mask, uint32_t* attributes) = 0;
    virtual HRESULT GetCount(uint32_t* count) = 0;
    virtual HRESULT GetItemAt(uint32_t index, IShellItem** item) = 0;
    virtual HRESULT EnumItems(IEnumShellItems** items) = 0;

protected:
    ~IShellItemArray() = default;
};

// An item for an absolute path ('\' separates too) that exists: E_INVALIDARG for a relative or
// empty one, the file-system error (HRESULT_FROM_WIN32) for one that does not exist.
HRESULT SHCreateItemFromParsingName(const char16_t* path, IBindCtx* bindContext, REFIID iid, void** object);
using SHCreateItemFromParsingNameProc = HRESULT (*)(const char16_t* path, IBindCtx* bindContext, REFIID iid,
                                                    void** object);

// An item for a path as it stands, existing or not (a dialog's answer for a file to be made).
IShellItem* makeShellItem(const std::u16string& path);
// An array of items for the paths; it takes no reference of its own of anything.
IShellItemArray* makeShellItemArray(const std::vector<std::u16string>& paths);
// The item's file-system path; empty for null.
std::u16string shellItemPath(IShellItem* item);

} // namespace host

#pragma once
// The COM file dialogs: the file-open and file-save dialog objects that CoCreateInstance makes
// once the dialogs are registered (dialog_registration.h). Show runs the file dialog backend
// modally for the owner; the results come back as shell items. Of the options, picking folders,
// several files, the overwrite prompt and the file and path that must exist are honoured; the
// others are kept and answered by GetOptions.
#include <cstdint>

#include "host/shell/shell_items.h"

namespace host {

constexpr uint32_t FOS_OVERWRITEPROMPT = 0x00000002;
constexpr uint32_t FOS_STRICTFILETYPES = 0x00000004;
constexpr uint32_t FOS_NOCHANGEDIR = 0x00000008;
constexpr uint32_t FOS_PICKFOLDERS = 0x00000020;
constexpr uint32_t FOS_FORCEFILESYSTEM = 0x00000040;
constexpr uint32_t FOS_NOVALIDATE = 0x00000100;
constexpr uint32_t FOS_ALLOWMULTISELECT = 0x00000200;
constexpr uint32_t FOS_PATHMUSTEXIST = 0x00000800;
constexpr uint32_t FOS_FILEMUSTEXIST = 0x00001000;
constexpr uint32_t FOS_CREATEPROMPT = 0x00002000;
constexpr uint32_t FOS_SHAREAWARE = 0x00004000;
constexpr uint32_t FOS_NOREADONLYRETURN = 0x00008000;
constexpr uint32_t FOS_NOTESTFILECREATE = 0x00010000;
constexpr uint32_t FOS_HIDEMRUPLACES = 0x00020000;
constexpr uint32_t FOS_HIDEPINNEDPLACES = 0x00040000;
constexpr uint32_t FOS_NODEREFERENCELINKS = 0x00100000;
constexpr uint32_t FOS_DONTADDTORECENT = 0x02000000;
constexpr uint32_t FOS_FORCESHOWHIDDEN = 0x10000000;
constexpr uint32_t FOS_FORCEPREVIEWPANEON = 0x40000000;

// Show's answer when the user cancelled.
constexpr HRESULT HRESULT_CANCELLED = static_cast<HRESULT>(0x800704C7);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);

constexpr CLSID CLSID_FileOpenDialog{0xDC1C5A9C, 0xE88A, 0x4DDE, {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
constexpr CLSID CLSID_FileSaveDialog{0xC0B4E2F3, 0xBA21, 0x4773, {0x8D, 0xBA, 0x33, 0x5E, 0xC9, 0x46, 0xEB, 0x8B}};
constexpr IID IID_IModalWindow{0xB4DB1657, 0x70D7, 0x485E, {0x8E, 0x3E, 0x6F, 0xCB, 0x5A, 0x5C, 0x18, 0x02}};
constexpr IID IID_IFileDialog{0x42F85136, 0xDB7E, 0x439C, {0x85, 0xF1, 0xE4, 0x07, 0x5D, 0x13, 0x5F, 0xC8}};
constexpr IID IID_IFileOpenDialog{0xD57C7288, 0xD4AD, 0x4768, {0xBE, 0x02, 0x9D, 0x96, 0x95, 0x32, 0xD9, 0x60}};
constexpr IID IID_IFileSaveDialog{0x84BCCD23, 0x5FDE, 0x4CDB, {0xAE, 0xA4, 0xAF, 0x64, 0xB8, 0x3D, 0x78, 0xAB}};

struct COMDLG_FILTERSPEC {
    const char16_t* pszName;
    // Null for a type without patterns.
    const char16_t* pszSpec;
};

class IModalWindow : public IUnknown {
public:
    // S_OK when the user confirmed, HRESULT_CANCELLED when they cancelled, E_FAIL when no dialog
    // could be shown.
    virtual HRESULT Show(HWND owner) = 0;

protected:
    ~IModalWindow() = default;
};

// The operations the program uses; the dialog's others are left out.
class IFileDialog : public IModalWindow {
public:
    virtual HRESULT SetFileTypes(uint32_t count, const COMDLG_FILTERSPEC* types) = 0;
    // 1-based.
    virtual HRESULT SetFileTypeIndex(uint32_t index) = 0;
    virtual HRESULT GetFileTypeIndex(uint32_t* index) = 0;
    virtual HRESULT SetOptions(uint32_t options) = 0;
    virtual HRESULT GetOptions(uint32_t* options) = 0;
    virtual HRESULT SetFolder(IShellItem* folder) = 0;
    virtual HRESULT SetFileName(const char16_t* name) = 0;
    // From the task allocator.
    virtual HRESULT GetFileName(char16_t** name) = 0;
    virtual HRESULT SetTitle(const char16_t* title) = 0;
    // The one chosen item; E_UNEXPECTED before a confirmed Show or with several chosen.
    virtual HRESULT GetResult(IShellItem** item) = 0;
    // Without its dot.
    virtual HRESULT SetDefaultExtension(const char16_t* extension) = 0;

protected:
    ~IFileDialog() = default;
};

class IFileOpenDialog : public IFileDialog {
public:
    // Every chosen item; E_UNEXPECTED before a confirmed Show.
    virtual HRESULT GetResults(IShellItemArray** items) = 0;

protected:
    ~IFileOpenDialog() = default;
};

class IFileSaveDialog : public IFileDialog {
protected:
    ~IFileSaveDialog() = default;
};

// The factories CoCreateInstance's table takes.
HRESULT createFileOpenDialog(REFIID iid, void** object);
HRESULT createFileSaveDialog(REFIID iid, void** object);

} // namespace host

#pragma once
// The legacy common file dialogs. The dialog is a window of the core (class "#32770", owned by
// the owner) whose standard area holds the file list, control 1119, at a fixed place; with
// OFN_ENABLEHOOK a child dialog covering its client area is made for the hook, which gets
// WM_INITDIALOG and then the WM_NOTIFY notifications: CDN_INITDONE once the dialog is up, and
// CDN_SELCHANGE and CDN_FOLDERCHANGE as the backend reports them. With OFN_ENABLETEMPLATE,
// lpTemplateName points at a DLGTEMPLATE in memory (there are no dialog resources here): the
// dialog grows by its size. The dialog answers CDM_GETFILEPATH with the selected path.
#include <cstdint>

#include "host/winsys/types.h"

namespace host {

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x00400000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

// Notifications (WM_NOTIFY codes) and messages of the dialog.
constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
constexpr UINT CDM_GETFILEPATH = 0x0400 + 0x0065;

// The standard file list's control id.
constexpr int32_t lst1 = 0x0460;

// CommDlgExtendedError's answers.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    int16_t x;
    int16_t y;
    int16_t cx;
    int16_t cy;
};
#pragma pack(pop)

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char16_t* lpstrFilter;
    char16_t* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    char16_t* lpstrFile;
    DWORD nMaxFile;
    char16_t* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char16_t* lpstrInitialDir;
    const char16_t* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const char16_t* lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    const char16_t* lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
static_assert(sizeof(OPENFILENAMEW) == 152);

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct OFNOTIFYW {
    NMHDR hdr;
    OPENFILENAMEW* lpOFN;
    char16_t* pszFile;
};

// FALSE when cancelled or failed (CommDlgExtendedError tells which). The chosen path, or with
// OFN_ALLOWMULTISELECT and several files the folder followed by each name, each ended by a zero
// and the list by a second one, go to lpstrFile; FNERR_BUFFERTOOSMALL when they do not fit, the
// size needed then in its first unit.
BOOL GetOpenFileNameW(OPENFILENAMEW* record);
BOOL GetSaveFileNameW(OPENFILENAMEW* record);
// The calling thread's last dialog's error; 0 after a confirm or a cancel.
DWORD CommDlgExtendedError();

// The dialogs' window classes (the dialog's, the file list's, the folder browser's) and the
// system's STATIC class. Later calls do nothing.
void registerDialogWindowClasses();

} // namespace host

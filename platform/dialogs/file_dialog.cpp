/*
 * Shows the Windows open, save and folder dialogs from one set of public fields and brings the
 * choice back in the same fields. show picks showCom from Windows 6 on and showLegacy before it.
 * Both read the name, folder, filters and options, run the modal dialog, collect the paths in a
 * new KeyedList and hand it to takeResults, which replaces the old list and sets fileName. A
 * legacy folder choice goes through showFolderBrowser instead, which sets fileName itself. A
 * cancelled or failed dialog gives false before any of these fields has changed.
 */
#include "platform/dialogs/file_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/files/paths.h"
#include "host/kernel/file_system.h"
#include "host/shell/com.h"
#include "host/shell/dialogs/common_dialogs.h"
#include "host/shell/dialogs/file_dialog_objects.h"
#include "host/shell/dialogs/folder_browser.h"
#include "host/shell/shell_items.h"
#include "host/shell/special_folders.h"
#include "host/winsys/libraries.h"
#include "host/winsys/messages.h"
#include "platform/dialogs/file_dialog_hook.h"
#include "platform/dialogs/preview_dialog_hook.h"
#include "platform/loop/application.h"
#include "platform/platform_texts.h"
#include "platform/system/os_version.h"

namespace zt {

using namespace host;

namespace {

constexpr std::size_t singleFileUnits = 260;
constexpr std::size_t severalFilesUnits = 0xFFEF;
constexpr std::size_t browserPathUnits = MAX_PATH;

// Bit n of the options selects entry n of the table, and side picks which flag column of the entry
// is used. The default options 0x40004 have bits 2 and 18 set, so the flags of entries 2 and 18
// are ORed. Option bits past the end of the table add nothing.
uint32_t translated(uint32_t options, uint32_t FileDialogOptionBit::*side) {
    uint32_t flags = 0;
    for (std::size_t bit = 0; bit < std::size(fileDialogOptionTables.bits); ++bit)
        if (options & (1u << bit)) flags |= fileDialogOptionTables.bits[bit].*side;
    return flags;
}

// Runs f, then restore (also when f raises).
template <typename F, typename After> auto finally(F f, After after) {
    // The result is held in a variable so that after runs before the caller gets it; f must
    // therefore return a value, not void.
    try {
        auto result = f();
        after();
        return result;
    } catch (...) {
        after();
        throw;
    }
}

String currentDirectory() {
    // Asked with no buffer, the call gives the size with the terminator; the second call gives the
    // length without it, and the resize drops the spare unit. For C:\Work that is 8, then 7.
    const uint32_t size = GetCurrentDirectoryW(0, nullptr);
    String folder(size, u'\0');
    folder.resize(GetCurrentDirectoryW(size, folder.data()));
    return includeTrailingBackslash(folder);
}

// Found by name on every call, so that a system without it takes the path without a folder. The
// library stays loaded once it was; one that could not be loaded is asked for again next time.
HRESULT createItemFromParsingName(const String& path, IShellItem** item) {
    static HMODULE library = 0;
    if (!library) library = LoadLibraryW(fileDialogTexts.shellLibrary);
    const auto create =
        reinterpret_cast<SHCreateItemFromParsingNameProc>(GetProcAddress(library, fileDialogTexts.createItemEntry));
    // E_NOTIMPL counts as an ordinary failure for showCom, which then leaves the start folder to
    // the dialog.
    if (!create) return E_NOTIMPL;
    return create(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item));
}

// The item's file-system path, or its display name when it has none.
String itemName(IShellItem* item) {
    char16_t* name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) {
        name = nullptr;
        if (FAILED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) || !name) return {};
    }
    String text = name;
    // The shell allocates the name for the caller, so it is freed here once text has its own copy.
    CoTaskMemFree(name);
    return text;
}

// Owns one COM reference taken through &p as an out parameter, so that each early return releases
// it. A p left null is skipped.
template <typename I> struct Released {
    I* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

} // namespace

uint32_t legacyDialogFlags(uint32_t options) {
    return translated(options, &FileDialogOptionBit::legacy);
}

uint32_t comDialogOptions(uint32_t options) {
    return translated(options, &FileDialogOptionBit::com);
}

FileDialog::FileDialog(HWND owner)
    : ownerWindow(owner ? owner : (platformApplication ? platformApplication->hiddenWindow() : 0))
    , results(new KeyedList) {}

void FileDialog::teardown() {
    RefCountedObject::free(std::exchange(results, nullptr));
    RefCountedObject::teardown();
}

void FileDialog::takeResults(KeyedList* list) {
    RefCountedObject::free(std::exchange(results, list));
    fileName = results->count() > 0 ? results->keyAt(0) : String();
}

bool FileDialog::show(bool save) {
    const String saved = currentDirectory();
    return finally([&] { return osVersion.major < 6 ? showLegacy(save) : showCom(save); },
                   [&] { SetCurrentDirectoryW(saved.c_str()); });
}

bool FileDialog::showCom(bool save) {
    // Each successful call, also one that finds COM already running on the thread, must be matched
    // by CoUninitialize. A failed one, such as for a thread in another apartment mode, must not
    // be, and the dialog is still tried.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct ComScope {
        bool on;
        ~ComScope() {
            if (on) CoUninitialize();
        }
    } scope{SUCCEEDED(com)};

    // Declared after scope, so it is destroyed first: the dialog must be released before
    // CoUninitialize runs.
    Released<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileDialog, reinterpret_cast<void**>(&dialog.p))))
        return false;

    // The text split at '|' into (description, pattern) pairs; a missing last pattern is null.
    std::vector<String> parts;
    if (!filters.empty()) {
        std::size_t start = 0;
        for (std::size_t cut; (cut = filters.find(u'|', start)) != String::npos; start = cut + 1)
            parts.push_back(filters.substr(start, cut - start));
        parts.push_back(filters.substr(start));
    }
    // The entries point into the strings of parts, so parts must be complete before this loop and
    // stay unchanged until the dialog has taken the types. "Pictures|*.png|All|*.*" gives four
    // parts and two entries.
    std::vector<COMDLG_FILTERSPEC> types;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        types.push_back({parts[i].c_str(), i + 1 < parts.size() ? parts[i + 1].c_str() : nullptr});
    if (FAILED(dialog.p->SetFileTypes(static_cast<uint32_t>(types.size()), types.data()))) return false;
    if (FAILED(dialog.p->SetFileTypeIndex(static_cast<uint32_t>(filterIndex)))) return false;

    uint32_t dialogOptions = comDialogOptions(options) | fileDialogOptionTables.extraCom[folderMode ? 1 : 0];
    if (!save && preview) dialogOptions |= fileDialogOptionTables.previewPane;
    if (FAILED(dialog.p->SetOptions(dialogOptions))) return false;

    // Without an initial folder, the dialog starts in the folder of the given name.
    const String folder = !initialFolder.empty() ? initialFolder : extractFilePath(fileName, true);
    if (!folder.empty()) {
        Released<IShellItem> item;
        // A folder that gives no shell item is passed over and the dialog still opens; one that
        // gives an item but is refused by SetFolder ends the call.
        if (SUCCEEDED(createItemFromParsingName(folder, &item.p)) && FAILED(dialog.p->SetFolder(item.p))) return false;
    }
    if (!defaultExtension.empty() && FAILED(dialog.p->SetDefaultExtension(defaultExtension.c_str()))) return false;
    if (!fileName.empty() && FAILED(dialog.p->SetFileName(extractFileName(fileName).c_str()))) return false;
    // Cancelling also comes back as a failure code, so it takes the same way out as an error.
    if (FAILED(dialog.p->Show(ownerWindow))) return false;

    Ref<KeyedList> list = makeRef<KeyedList>();
    if (options & fileDialogSeveralFiles) {
        Released<IFileOpenDialog> open;
        Released<IShellItemArray> array;
        Released<IEnumShellItems> items;
        uint32_t count = 0;
        // The list of several results belongs to the open dialog's own interface, which has to be
        // queried from the general one.
        if (FAILED(dialog.p->QueryInterface(IID_IFileOpenDialog, reinterpret_cast<void**>(&open.p))) ||
            FAILED(open.p->GetResults(&array.p)) || FAILED(array.p->GetCount(&count)) ||
            FAILED(array.p->EnumItems(&items.p)))
            return false;
        std::vector<IShellItem*> all(count, nullptr);
        uint32_t fetched = 0;
        if (count > 0 && FAILED(items.p->Next(count, all.data(), &fetched))) return false;
        // Next may hand over fewer items than asked for, so the loop goes by fetched; the rest of
        // the vector is null. Each item carries a reference that is released once its name is
        // taken.
        for (uint32_t i = 0; i < fetched; ++i) {
            list->addKey(itemName(all[i]));
            all[i]->Release();
        }
    } else {
        Released<IShellItem> item;
        if (FAILED(dialog.p->GetResult(&item.p))) return false;
        list->addKey(itemName(item.p));
    }
    uint32_t index = 0;
    // File type indexes start at 1; a 0 keeps the index the caller gave.
    if (SUCCEEDED(dialog.p->GetFileTypeIndex(&index)) && index > 0) filterIndex = static_cast<int32_t>(index);
    takeResults(list.detach());
    return true;
}

bool FileDialog::showLegacy(bool save) {
    if (!save && folderMode) return showFolderBrowser();
    OPENFILENAMEW record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = ownerWindow;

    // The legacy dialog wants null-separated strings ended by an empty one. The added null and the
    // string's own terminator make that end: "Text|*.txt" becomes Text, null, *.txt, null, null.
    String filterList = filters + u'\0';
    std::replace(filterList.begin(), filterList.end(), u'|', u'\0');
    record.lpstrFilter = filters.empty() ? nullptr : filterList.c_str();
    record.nFilterIndex = static_cast<DWORD>(filterIndex);

    // The name is cut to what fits before the terminator: a longer one would overrun the buffer.
    const std::size_t capacity = options & fileDialogSeveralFiles ? severalFilesUnits : singleFileUnits;
    // Two zero units lie beyond the size told to the dialog, so the scan for names below finds an
    // empty one even after a full buffer.
    std::vector<Char> buffer(capacity + 2, u'\0');
    std::copy_n(fileName.begin(), std::min(fileName.size(), capacity - 1), buffer.begin());
    record.lpstrFile = buffer.data();
    record.nMaxFile = static_cast<DWORD>(capacity);

    if (!initialFolder.empty()) record.lpstrInitialDir = initialFolder.c_str();
    const String extension = !defaultExtension.empty() ? defaultExtension : extractFileExt(fileName);
    if (!extension.empty()) record.lpstrDefExt = extension.c_str();

    record.Flags = legacyDialogFlags(options) | fileDialogOptionTables.legacyAlways;
    static const DLGTEMPLATE previewTemplate{
        0, 0, 0, 0, 0, fileDialogTexts.previewTemplateWidth, fileDialogTexts.previewTemplateHeight};
    if (preview) {
        record.Flags |= fileDialogOptionTables.legacyTemplate;
        record.lpTemplateName = reinterpret_cast<const char16_t*>(&previewTemplate);
    }
    record.lpfnHook = fileDialogHookProc;

    Ref<FileDialogHook> hook =
        preview ? Ref<FileDialogHook>(makeRef<PreviewDialogHook>(ownerWindow)) : makeRef<FileDialogHook>(ownerWindow);
    // The global is a plain pointer, so hook must keep the object alive through the call. The hook
    // procedure clears it on WM_INITDIALOG; the clearing after the call covers a dialog that
    // failed before that message.
    currentDialogHook = hook.get();
    const BOOL chosen = finally([&] { return save ? GetSaveFileNameW(&record) : GetOpenFileNameW(&record); },
                                [&] { currentDialogHook = nullptr; });
    hook = nullptr;
    if (!chosen) return false;

    // With several files: a folder, then the names in it up to an empty one.
    Ref<KeyedList> list = makeRef<KeyedList>();
    const Char* text = buffer.data();
    const String first = text;
    const Char* next = text + first.size() + 1;
    // A single choice is one full path followed by an empty string, so it takes the other branch
    // even when several were allowed. C:\Pics, a.png, b.png and an empty string give C:\Pics\a.png
    // and C:\Pics\b.png.
    if ((options & fileDialogSeveralFiles) && *next) {
        const String folder = includeTrailingBackslash(first);
        for (; *next; next += String(next).size() + 1) list->addKey(folder + String(next));
    } else if (!first.empty()) {
        list->addKey(first);
    }
    filterIndex = static_cast<int32_t>(record.nFilterIndex);
    takeResults(list.detach());
    return true;
}

namespace {

// Selects the start folder once the browser window is ready. data is the lParam of BROWSEINFOW,
// the start buffer of showFolderBrowser, which lives until the browser returns.
int32_t browseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    if (message != BFFM_INITIALIZED) return 0;
    // Keeps Windows from raising its own error box when the path is on a drive with no disk in it;
    // the former mode is put back below.
    const uint32_t mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    const auto* path = reinterpret_cast<const Char*>(data);
    const uint32_t attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    SetErrorMode(mode);
    return 0;
}

} // namespace

bool FileDialog::showFolderBrowser() {
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return false;
    ITEMIDLIST* root = nullptr;
    // A null root also means the desktop, so a failure here does not stop the browser.
    if (FAILED(SHGetSpecialFolderLocation(0, CSIDL_DESKTOP, &root))) root = nullptr;
    Char displayName[browserPathUnits] = {};
    Char start[browserPathUnits] = {};
    // At most 259 units are copied into the zeroed buffer, so the path stays terminated.
    std::copy_n(initialFolder.begin(), std::min(initialFolder.size(), browserPathUnits - 1), start);
    BROWSEINFOW info{};
    info.hwndOwner = ownerWindow;
    info.pidlRoot = root;
    info.pszDisplayName = displayName;
    info.lpszTitle = initialFolder.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start);
    // Both item lists come from the shell's allocator and must go back to it: the root as soon as
    // the browser closes, the chosen one after its path is read.
    ITEMIDLIST* chosen = finally([&] { return SHBrowseForFolderW(&info); }, [&] { allocator->Free(root); });
    if (!chosen) return false;
    Char path[browserPathUnits] = {};
    const bool converted = SHGetPathFromIDListW(chosen, path);
    allocator->Free(chosen);
    // An item with no file-system path cannot be converted and counts as no choice.
    if (!converted) return false;
    fileName = path;
    return true;
}

} // namespace zt

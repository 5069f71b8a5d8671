/*
 * Implements the file-open and file-save dialog objects. The setters only record state; Show turns
 * that state into a request, runs it modally and keeps the chosen paths, which the result getters
 * then wrap in shell items. Whatever should affect a dialog must therefore be set before Show, and
 * results exist only after a confirmed one.
 */
#include "host/shell/dialogs/file_dialog_objects.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/shell/com_object.h"
#include "host/shell/dialogs/modal_file_dialog.h"

namespace host {

namespace {

// These objects forward no selection or folder notices, so the base is used as it is.
class DialogRun final : public ModalFileDialog {};

template <typename Interface> class FileDialogObject : public ComObject<Interface> {
public:
    explicit FileDialogObject(bool save)
        : save_(save) {}

    HRESULT Show(HWND owner) override {
        FileDialogRequest request;
        // The order decides between conflicting settings: picking folders wins even on a save
        // dialog, and several files are possible only when opening.
        request.kind = options_ & FOS_PICKFOLDERS        ? FileDialogKind::folder
                       : save_                           ? FileDialogKind::save
                       : options_ & FOS_ALLOWMULTISELECT ? FileDialogKind::openSeveral
                                                         : FileDialogKind::openOne;
        request.owner = owner;
        request.title = title_;
        request.initialFolder = folder_;
        request.fileName = fileName_;
        request.filters = filters_;
        request.filterIndex = static_cast<int32_t>(filterIndex_);
        request.defaultExtension = defaultExtension_;
        request.overwritePrompt = (options_ & FOS_OVERWRITEPROMPT) != 0;
        request.fileMustExist = (options_ & FOS_FILEMUSTEXIST) != 0;
        request.pathMustExist = (options_ & FOS_PATHMUSTEXIST) != 0;
        DialogRun run;
        const FileDialogAnswer answer = run.run(request);
        if (answer.outcome == FileDialogOutcome::cancelled) return HRESULT_CANCELLED;
        if (answer.outcome == FileDialogOutcome::failed) return E_FAIL;
        // Replaced only on a confirm, so a later cancelled or failed Show leaves the earlier
        // results readable.
        results_ = answer.paths;
        // An index of 0 or less means no type was reported, and the previous choice stays.
        if (answer.filterIndex > 0) filterIndex_ = static_cast<uint32_t>(answer.filterIndex);
        return S_OK;
    }

    HRESULT SetFileTypes(uint32_t count, const COMDLG_FILTERSPEC* types) override {
        // A count of 0 may come with null and simply clears the types.
        if (count && !types) return E_INVALIDARG;
        filters_.clear();
        for (uint32_t i = 0; i < count; ++i) {
            if (!types[i].pszName) return E_INVALIDARG;
            filters_.push_back({types[i].pszName, types[i].pszSpec ? types[i].pszSpec : u""});
        }
        return S_OK;
    }
    HRESULT SetFileTypeIndex(uint32_t index) override {
        filterIndex_ = index;
        return S_OK;
    }
    HRESULT GetFileTypeIndex(uint32_t* index) override {
        if (!index) return E_POINTER;
        *index = filterIndex_;
        return S_OK;
    }
    HRESULT SetOptions(uint32_t options) override {
        options_ = options;
        return S_OK;
    }
    HRESULT GetOptions(uint32_t* options) override {
        if (!options) return E_POINTER;
        *options = options_;
        return S_OK;
    }
    HRESULT SetFolder(IShellItem* folder) override {
        if (!folder) return E_INVALIDARG;
        // Keeps the path alone, without a reference to the item, so later changes to the caller's
        // item have no effect here.
        folder_ = shellItemPath(folder);
        return S_OK;
    }
    HRESULT SetFileName(const char16_t* name) override {
        fileName_ = name ? name : u"";
        return S_OK;
    }
    HRESULT GetFileName(char16_t** name) override {
        if (!name) return E_POINTER;
        // Counts the closing zero: "a.png" takes (5 + 1) * 2 = 12 bytes. The block comes from the
        // task allocator, and the caller frees it with CoTaskMemFree.
        const std::size_t bytes = (fileName_.size() + 1) * sizeof(char16_t);
        *name = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
        if (!*name) return E_OUTOFMEMORY;
        std::memcpy(*name, fileName_.c_str(), bytes);
        return S_OK;
    }
    HRESULT SetTitle(const char16_t* title) override {
        title_ = title ? title : u"";
        return S_OK;
    }
    // Answers only when exactly one path was chosen; none or several give null and E_UNEXPECTED,
    // and several are read through GetResults.
    HRESULT GetResult(IShellItem** item) override {
        if (!item) return E_POINTER;
        *item = results_.size() == 1 ? makeShellItem(results_.front()) : nullptr;
        return *item ? S_OK : E_UNEXPECTED;
    }
    HRESULT SetDefaultExtension(const char16_t* extension) override {
        defaultExtension_ = extension ? extension : u"";
        return S_OK;
    }

protected:
    // Protected rather than private because FileOpenDialog builds its item array from it.
    std::vector<std::u16string> results_;

private:
    bool save_;
    uint32_t options_ = 0;
    uint32_t filterIndex_ = 0;
    std::vector<FileDialogFilter> filters_;
    std::u16string folder_;
    std::u16string fileName_;
    std::u16string title_;
    std::u16string defaultExtension_;
};

class FileOpenDialog final : public FileDialogObject<IFileOpenDialog> {
public:
    FileOpenDialog()
        : FileDialogObject(false) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // IUnknown is not listed because answer adds it itself.
        return answer(iid, {IID_IModalWindow, IID_IFileDialog, IID_IFileOpenDialog}, object);
    }
    // Works for one path as well as several; before a confirmed Show the list is empty and the
    // result is E_UNEXPECTED.
    HRESULT GetResults(IShellItemArray** items) override {
        if (!items) return E_POINTER;
        *items = results_.empty() ? nullptr : makeShellItemArray(results_);
        return *items ? S_OK : E_UNEXPECTED;
    }
};

class FileSaveDialog final : public FileDialogObject<IFileSaveDialog> {
public:
    FileSaveDialog()
        : FileDialogObject(true) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        return answer(iid, {IID_IModalWindow, IID_IFileDialog, IID_IFileSaveDialog}, object);
    }
};

// A new object starts with a count of 1. A successful QueryInterface makes it 2 and Release leaves
// the caller's 1; when the interface is unknown, Release drops it to 0 and destroys the object, so
// both ways end without a leak.
template <typename Dialog> HRESULT create(REFIID iid, void** object) {
    auto* dialog = new Dialog;
    const HRESULT result = dialog->QueryInterface(iid, object);
    dialog->Release();
    return result;
}

} // namespace

HRESULT createFileOpenDialog(REFIID iid, void** object) {
    return create<FileOpenDialog>(iid, object);
}

HRESULT createFileSaveDialog(REFIID iid, void** object) {
    return create<FileSaveDialog>(iid, object);
}

} // namespace host

/*
 * Validates a caller's record, runs one modal file dialog for it and writes the answer back into
 * the same record. showFileDialog checks the fields that later steps rely on, then builds a
 * LegacyFileDialog on its stack; show makes the windows, tells the hook, runs the backend with a
 * request built from the record, destroys the window and stores the paths. While the backend runs,
 * its selection and folder reports become WM_NOTIFY messages to the hook child. Errors travel
 * beside the FALSE result in a thread-local value.
 */
#include "host/shell/dialogs/common_dialogs.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "host/shell/dialogs/dialog_constants.h"
#include "host/shell/dialogs/folder_browser.h"
#include "host/shell/dialogs/modal_file_dialog.h"
#include "host/shell/dialogs/static_control.h"
#include "host/winsys/messages.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

// Set to 0 at the start of a dialog, so FALSE together with 0 here means the user cancelled.
thread_local DWORD lastDialogError = 0;

// The text of a buffer up to its first zero, at most size units.
std::u16string bounded(const char16_t* text, std::size_t size) {
    if (!text) return {};
    // Stops at size even without a zero, so a full, unterminated buffer is not read past its end.
    std::size_t n = 0;
    while (n < size && text[n]) ++n;
    return {text, n};
}

// Index of the last path component after either kind of slash: 5 for "/a/b/x.png", 0 without a
// separator.
std::size_t nameStart(const std::u16string& path) {
    const std::size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? 0 : cut + 1;
}

// Keeps a reference to the caller's record, and the window's user data points back here, so the
// window must be gone before the object is.
class LegacyFileDialog final : public ModalFileDialog {
public:
    LegacyFileDialog(OPENFILENAMEW& record, bool save)
        : record_(record)
        , save_(save) {}
    ~LegacyFileDialog() {
        // Finds a window only if show was left early, as by an exception; show clears the handle
        // when it destroys the window itself.
        if (dialog_) DestroyWindow(dialog_);
    }

    BOOL show();
    LPOFNHOOKPROC hook() const { return record_.lpfnHook; }

    void selectionChanged(const std::u16string& path) override {
        // Stored before the notice goes out, because the hook may respond with CDM_GETFILEPATH and
        // must then get the new path.
        selection_ = path;
        notify(CDN_SELCHANGE);
    }
    void folderChanged(const std::u16string&) override { notify(CDN_FOLDERCHANGE); }

    // Returns the units needed including the closing zero, and copies only when they all fit: for
    // "/a/b.txt" a size of 8 gets 9 back and an untouched buffer.
    LRESULT filePath(WPARAM size, LPARAM buffer) const {
        const std::size_t need = selection_.size() + 1;
        auto* out = reinterpret_cast<char16_t*>(buffer);
        if (out && size >= need) std::memcpy(out, selection_.c_str(), need * sizeof(char16_t));
        return static_cast<LRESULT>(need);
    }

private:
    FileDialogRequest request() const;
    void makeWindows();
    void notify(UINT code) {
        if (!hookDialog_) return;
        // The notice can live on the stack, since SendMessageW returns only after the hook has
        // handled it.
        OFNOTIFYW notice{{dialog_, 0, code}, &record_, nullptr};
        SendMessageW(hookDialog_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    }
    BOOL storeResults(const FileDialogAnswer& answer);

    OPENFILENAMEW& record_;
    bool save_;
    HWND dialog_ = 0;
    HWND hookDialog_ = 0;
    std::u16string selection_;
};

LegacyFileDialog* dialogOf(HWND window) {
    return reinterpret_cast<LegacyFileDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The dialog's procedure and the hook child's: the child passes its messages to the hook first.
LRESULT dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog and the hook child share this class, so the child style tells them apart; the
    // object is stored on the parent alone.
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
        const LegacyFileDialog* dialog = dialogOf(GetParent(window));
        if (dialog && dialog->hook())
            if (const UINT_PTR answered = dialog->hook()(window, message, wParam, lParam)) return answered;
    } else if (message == CDM_GETFILEPATH) {
        if (const LegacyFileDialog* dialog = dialogOf(window)) return dialog->filePath(wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

FileDialogRequest LegacyFileDialog::request() const {
    FileDialogRequest r;
    const DWORD flags = record_.Flags;
    r.kind = save_                          ? FileDialogKind::save
             : flags & OFN_ALLOWMULTISELECT ? FileDialogKind::openSeveral
                                            : FileDialogKind::openOne;
    r.owner = record_.hwndOwner;
    r.title = record_.lpstrTitle ? record_.lpstrTitle : u"";
    r.initialFolder = record_.lpstrInitialDir ? record_.lpstrInitialDir : u"";
    r.fileName = bounded(record_.lpstrFile, record_.nMaxFile);
    r.filters = filtersFromList(record_.lpstrFilter);
    r.filterIndex = static_cast<int32_t>(record_.nFilterIndex);
    r.defaultExtension = record_.lpstrDefExt ? record_.lpstrDefExt : u"";
    r.overwritePrompt = (flags & OFN_OVERWRITEPROMPT) != 0;
    r.fileMustExist = (flags & OFN_FILEMUSTEXIST) != 0;
    // A file that must exist needs an existing folder too, so either flag sets this.
    r.pathMustExist = (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
    return r;
}

void LegacyFileDialog::makeWindows() {
    const LegacyDialogLayout& layout = legacyDialogLayout;
    int32_t width = layout.standardWidth;
    int32_t height = layout.standardHeight;
    if ((record_.Flags & OFN_ENABLETEMPLATE) && record_.lpTemplateName) {
        DLGTEMPLATE child;
        // Copied out because the caller's bytes need not be aligned. A template of 200 by 400
        // gives a width of 440 + 200 = 640 and a height of max(320, 400) = 400.
        std::memcpy(&child, record_.lpTemplateName, sizeof child);
        width += std::max<int32_t>(child.cx, 0);
        height = std::max<int32_t>(height, child.cy);
    }
    const char16_t* title = record_.lpstrTitle ? record_.lpstrTitle : u"";
    dialog_ = CreateWindowExW(0, dialogClassNames.dialog, title, WS_POPUP, layout.x, layout.y, width, height,
                              record_.hwndOwner, 0, 0, nullptr);
    if (!dialog_) return;
    // Must precede the hook child, whose messages find the hook through this pointer, including
    // those sent during its creation.
    SetWindowLongPtrW(dialog_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const RECT& list = layout.fileList;
    // The layout holds edges but the call wants a size: 432 - 8 = 424 by 272 - 40 = 232. For a
    // child window the menu argument carries the control id.
    CreateWindowExW(0, dialogClassNames.fileList, u"", WS_CHILD | WS_VISIBLE, list.left, list.top,
                    list.right - list.left, list.bottom - list.top, dialog_, static_cast<HMENU>(lst1), 0, nullptr);
    if ((record_.Flags & OFN_ENABLEHOOK) && record_.lpfnHook) {
        hookDialog_ = CreateWindowExW(0, dialogClassNames.dialog, u"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                      dialog_, 0, 0, nullptr);
        // These are plain windows, so the message has to be sent by hand; it comes before the
        // dialog is shown.
        if (hookDialog_) SendMessageW(hookDialog_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record_));
    }
    ShowWindow(dialog_, SW_SHOW);
}

// Needs a confirmed answer, as front() requires a path. The text is built and measured first, so a
// failure leaves the offsets, filter index and title untouched.
BOOL LegacyFileDialog::storeResults(const FileDialogAnswer& answer) {
    const bool several = (record_.Flags & OFN_ALLOWMULTISELECT) && answer.paths.size() > 1;
    const std::u16string& first = answer.paths.front();
    std::u16string text;
    std::size_t offset = nameStart(first);
    if (several) {
        // One folder, then the names in it: the form cannot hold files of several folders.
        const std::u16string folder = first.substr(0, offset == 1 ? 1 : offset - 1);
        // "/a/b/x.png" and "/a/b/y.png" have offset 5 and give "/a/b", "x.png" and "y.png", each
        // with its zero: 17 units, and the terminator written below makes the list's second zero.
        // A folder of "/" keeps its slash.
        text = folder + u'\0';
        for (const std::u16string& path : answer.paths) {
            // The same prefix is not enough: a path in a subfolder also starts with it, but its
            // name begins later.
            if (path.compare(0, offset, first, 0, offset) != 0 || nameStart(path) != offset) {
                lastDialogError = FNERR_INVALIDFILENAME;
                return FALSE;
            }
            text += path.substr(offset) + u'\0';
        }
        offset = folder.size() + 1;
    } else {
        // A list of several ends with a second zero, also when it holds one path.
        text = record_.Flags & OFN_ALLOWMULTISELECT ? first + u'\0' : first;
    }
    const std::size_t need = text.size() + 1;
    if (need > record_.nMaxFile) {
        lastDialogError = FNERR_BUFFERTOOSMALL;
        if (record_.nMaxFile >= 1) record_.lpstrFile[0] = static_cast<char16_t>(std::min<std::size_t>(need, 0xFFFF));
        return FALSE;
    }
    // Copied by length, because the text may hold zeros inside.
    std::memcpy(record_.lpstrFile, text.c_str(), text.size() * sizeof(char16_t));
    record_.lpstrFile[text.size()] = 0;
    record_.nFileOffset = static_cast<WORD>(std::min<std::size_t>(offset, 0xFFFF));
    const std::u16string name = several ? std::u16string() : first.substr(offset);
    const std::size_t dot = name.find_last_of(u'.');
    // Points just past the last dot: for "/a/b.c.png" the name starts at 3 and its last dot is at
    // 3, giving 7, the "p". Several files have no single extension and give 0.
    record_.nFileExtension = dot == std::u16string::npos ? 0 : static_cast<WORD>(offset + dot + 1);
    if (answer.filterIndex > 0) record_.nFilterIndex = static_cast<DWORD>(answer.filterIndex);
    if (record_.lpstrFileTitle && record_.nMaxFileTitle > 0) {
        // A title that is too long is cut to leave room for its zero; with several files it is the
        // first one's name.
        const std::u16string title = first.substr(nameStart(first)).substr(0, record_.nMaxFileTitle - 1);
        std::memcpy(record_.lpstrFileTitle, title.c_str(), title.size() * sizeof(char16_t));
        record_.lpstrFileTitle[title.size()] = 0;
    }
    return TRUE;
}

BOOL LegacyFileDialog::show() {
    registerDialogWindowClasses();
    makeWindows();
    if (!dialog_) {
        lastDialogError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    notify(CDN_INITDONE);
    const FileDialogAnswer answer = run(request());
    // The handle is cleared as the window goes, so the destructor does not destroy it twice.
    DestroyWindow(std::exchange(dialog_, 0));
    if (answer.outcome == FileDialogOutcome::cancelled) return FALSE;
    if (answer.outcome == FileDialogOutcome::failed) {
        lastDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    return storeResults(answer);
}

BOOL showFileDialog(OPENFILENAMEW* record, bool save) {
    lastDialogError = 0;
    if (!record || record->lStructSize != sizeof(OPENFILENAMEW)) {
        lastDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // storeResults writes to this buffer unconditionally, so a missing one is refused before any
    // window exists.
    if (!record->lpstrFile || record->nMaxFile == 0) {
        lastDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    LegacyFileDialog dialog(*record, save);
    return dialog.show();
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* record) {
    return showFileDialog(record, false);
}

BOOL GetSaveFileNameW(OPENFILENAMEW* record) {
    return showFileDialog(record, true);
}

DWORD CommDlgExtendedError() {
    return lastDialogError;
}

void registerDialogWindowClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        const struct {
            const char16_t* name;
            WNDPROC procedure;
        } classes[] = {
            {dialogClassNames.dialog, dialogProc},
            {dialogClassNames.fileList, DefWindowProcW},
            {dialogClassNames.folderBrowser, folderBrowserProc},
            {dialogClassNames.staticControl, staticControlProc},
        };
        for (const auto& c : classes) {
            WNDCLASSEXW record{};
            record.cbSize = sizeof record;
            record.lpfnWndProc = c.procedure;
            record.lpszClassName = c.name;
            RegisterClassExW(&record);
        }
    });
}

} // namespace host

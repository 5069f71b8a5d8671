/*
 * Keeps the registered window classes in the shared table and lets callers read or change their
 * records. A class is identified by its folded name together with its instance handle, so one name
 * can be registered once per instance. Window creation and removal maintain a count on the class,
 * and unregistering depends on that count. The class-long functions reach the same record through
 * a window handle, again under the table lock.
 */
#include "host/winsys/windows.h"

#include <utility>

#include "host/winsys/names.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

ATOM RegisterClassExW(const WNDCLASSEXW* record) {
    // The size must match exactly and the name must be neither null nor empty; otherwise the
    // result is atom 0.
    if (!record || record->cbSize != sizeof(WNDCLASSEXW) || !record->lpszClassName || !*record->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::u16string name = foldedName(record->lpszClassName);
    for (auto& c : t.classes)
        if (c->name == name && c->record.hInstance == record->hInstance) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WindowClass>();
    c->atom = t.nextAtom++;
    c->name = name;
    c->record = *record;
    // The copy drops the caller's string pointers, since those strings may be gone after the call;
    // the folded name is kept separately.
    c->record.lpszClassName = nullptr;
    c->record.lpszMenuName = nullptr;
    t.classes.push_back(c);
    return c->atom;
}

BOOL UnregisterClassW(const char16_t* className, HINSTANCE instance) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::u16string name = foldedName(className);
    for (auto it = t.classes.begin(); it != t.classes.end(); ++it)
        if ((*it)->name == name && (*it)->record.hInstance == instance) {
            // CreateWindowExW raises this count and removeWindow lowers it, so a class with two
            // windows can be unregistered once both are gone.
            if ((*it)->windows > 0) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
            t.classes.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL GetClassInfoW(HINSTANCE instance, const char16_t* className, WNDCLASSW* record) {
    if (!className || !record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::u16string name = foldedName(className);
    for (auto& c : t.classes)
        if (c->name == name && c->record.hInstance == instance) {
            // The name given back is the caller's own pointer and the menu name is null, because
            // registration keeps neither pointer.
            const WNDCLASSEXW& r = c->record;
            *record = {r.style, r.lpfnWndProc, r.cbClsExtra,    r.cbWndExtra, r.hInstance,
                       r.hIcon, r.hCursor,     r.hbrBackground, nullptr,      className};
            return TRUE;
        }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

} // namespace host

namespace host {

namespace {

// The class record's field of a class-long index; null for an index not kept.
uintptr_t* classField(WNDCLASSEXW& record, int32_t index) {
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return &record.hbrBackground;
    case GCLP_HCURSOR:
        return &record.hCursor;
    case GCLP_HICON:
        return &record.hIcon;
    default:
        return nullptr;
    }
}

// The change applies to the record that the windows of a class share, so a cursor set through one
// window is seen through the others. It runs with the lock held and must not call anything that
// takes the lock again.
template <typename Change> LONG_PTR withClassField(HWND window, int32_t index, Change change) {
    return withWindow(window, LONG_PTR(0), [&](Window& w) -> LONG_PTR {
        uintptr_t* field = classField(w.windowClass->record, index);
        if (!field) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        return static_cast<LONG_PTR>(change(*field));
    });
}

} // namespace

LONG_PTR GetClassLongPtrW(HWND window, int32_t index) {
    return withClassField(window, index, [](uintptr_t& field) { return field; });
}

LONG_PTR SetClassLongPtrW(HWND window, int32_t index, LONG_PTR value) {
    return withClassField(window, index,
                          [&](uintptr_t& field) { return std::exchange(field, static_cast<uintptr_t>(value)); });
}

} // namespace host

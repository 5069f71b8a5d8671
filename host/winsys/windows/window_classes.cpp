#include "host/winsys/windows.h"

#include "host/winsys/names.h"
#include "host/winsys/windows/window_table.h"

namespace host {

using namespace windowing;

ATOM RegisterClassExW(const WNDCLASSEXW* record) {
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
            const WNDCLASSEXW& r = c->record;
            *record = {r.style, r.lpfnWndProc, r.cbClsExtra,    r.cbWndExtra, r.hInstance,
                       r.hIcon, r.hCursor,     r.hbrBackground, nullptr,      className};
            return TRUE;
        }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

} // namespace host

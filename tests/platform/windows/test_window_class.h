#pragma once
// Window classes of the window tests: a name and a procedure, registered by one instance.
#include "host/winsys/types.h"
#include "host/winsys/windows.h"

namespace zt::test {

// The class's atom; 0 when it exists already.
inline host::ATOM registerTestClass(const char16_t* name, host::WNDPROC procedure, host::HINSTANCE instance = 0) {
    host::WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = procedure;
    record.hInstance = instance;
    record.lpszClassName = name;
    return host::RegisterClassExW(&record);
}

} // namespace zt::test

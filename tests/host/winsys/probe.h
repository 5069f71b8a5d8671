#pragma once
// A window class whose procedure logs every message it gets, for the window-system tests.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/winsys/windows.h"

namespace host::test {

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Logged> messageLog;
// Called for each message before the default procedure; answering true replaces the default's result.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> probeHook;

inline LRESULT probeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messageLog.push_back({window, message, wParam, lParam});
    LRESULT result = 0;
    if (probeHook && probeHook(window, message, wParam, lParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the probe class once and returns its name.
inline const char16_t* probeClass() {
    static ATOM atom = [] {
        WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.lpfnWndProc = probeProcedure;
        record.cbWndExtra = 16;
        record.lpszClassName = u"Probe";
        return RegisterClassExW(&record);
    }();
    return atom ? u"Probe" : nullptr;
}

inline HWND createProbe(DWORD style = 0, HWND parent = 0, RECT r = {10, 20, 110, 70}) {
    return CreateWindowExW(0, probeClass(), u"probe", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           0, 0, nullptr);
}

// The logged message numbers, of one window or of all.
inline std::vector<UINT> loggedMessages(HWND window = 0) {
    std::vector<UINT> out;
    for (const Logged& l : messageLog)
        if (window == 0 || l.window == window) out.push_back(l.message);
    return out;
}

// Starts each test with an empty log and no hook.
inline void resetProbe() {
    messageLog.clear();
    probeHook = nullptr;
}

// The window tests start and end with an empty log and no hook.
class Windows : public ::testing::Test {
protected:
    void SetUp() override { resetProbe(); }
    void TearDown() override { resetProbe(); }
};

using Messages = std::vector<UINT>;

} // namespace host::test

#pragma once
// The taskbar's list interface, through which a program shows progress on its taskbar button.
// No class of this system provides it: creating one answers REGDB_E_CLASSNOTREG, and the
// taskbar-button-created message never comes.
#include <cstdint>

#include "host/winsys/types.h"
#include "host/winsys/unknown.h"

namespace host {

using ULONGLONG = uint64_t;

constexpr CLSID CLSID_TaskbarList{0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
constexpr IID IID_ITaskbarList3{0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};

// Progress states.
constexpr DWORD TBPF_NOPROGRESS = 0x0;
constexpr DWORD TBPF_INDETERMINATE = 0x1;
constexpr DWORD TBPF_NORMAL = 0x2;
constexpr DWORD TBPF_ERROR = 0x4;
constexpr DWORD TBPF_PAUSED = 0x8;

class ITaskbarList3 : public IUnknown {
public:
    virtual HRESULT HrInit() = 0;
    virtual HRESULT SetProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) = 0;
    virtual HRESULT SetProgressState(HWND window, DWORD flags) = 0;

protected:
    ~ITaskbarList3() = default;
};

} // namespace host

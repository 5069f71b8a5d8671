#pragma once
// What the window system reports about itself: system metrics, system parameters and system
// colours. Screen sizes, work areas and frames come from the driver, the locale flags from the
// kernel's locale; the colours are those of a freshly installed system.
#include "host/winsys/types.h"

namespace host {

// GetSystemMetrics indices.
constexpr int32_t SM_CXSCREEN = 0;
constexpr int32_t SM_CYSCREEN = 1;
constexpr int32_t SM_CYCAPTION = 4;
constexpr int32_t SM_CXFRAME = 32;
constexpr int32_t SM_CYFRAME = 33;
constexpr int32_t SM_DBCSENABLED = 42;
constexpr int32_t SM_MIDEASTENABLED = 74;

// The primary monitor's size, the frame, whether the system code page is a double-byte one and
// whether the user's language is written right to left; 0 for an index not kept.
int32_t GetSystemMetrics(int32_t index);

// SystemParametersInfoW actions.
constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPI_SETSCREENSAVERRUNNING = 97;

// SPI_GETWORKAREA: the primary monitor's work area into the RECT at pvParam.
// SPI_SETSCREENSAVERRUNNING: uiParam non-zero says a screen saver runs; the previous state goes to
// the BOOL at pvParam when there is one. Nothing on this system acts on it, so it is only kept.
// FALSE with ERROR_INVALID_PARAMETER for another action or a missing buffer.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);

// What SPI_SETSCREENSAVERRUNNING was told: how often, and the state it set last.
struct ScreenSaverRunningRecord {
    int32_t requests = 0;
    bool running = false;
};
ScreenSaverRunningRecord screenSaverRunningRecord();

// System colour indices.
constexpr int32_t COLOR_BTNFACE = 15;
constexpr int32_t COLOR_BTNTEXT = 18;

// The colour as 0x00BBGGRR; 0 for an index beyond the table.
DWORD GetSysColor(int32_t index);

} // namespace host

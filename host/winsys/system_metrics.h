#pragma once
// What the window system reports about itself: system metrics, system parameters and system
// colours. Screen sizes, work areas and frames come from the driver, the locale flags from the
// kernel's locale; the colours are those of a freshly installed system. The non-client metrics
// and the colours can be changed, as the system's settings can.
#include "host/winsys/logical_font.h"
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
constexpr UINT SPI_GETNONCLIENTMETRICS = 41;
constexpr UINT SPI_SETNONCLIENTMETRICS = 42;
constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPI_SETSCREENSAVERRUNNING = 97;

// The sizes and fonts of window frames, captions, menus, status lines and message boxes. A
// record may end before iPaddedBorderWidth (500 bytes wide, 340 single-byte), as older callers
// state in cbSize.
template <typename Font> struct NonClientMetrics {
    UINT cbSize;
    int32_t iBorderWidth;
    int32_t iScrollWidth;
    int32_t iScrollHeight;
    int32_t iCaptionWidth;
    int32_t iCaptionHeight;
    Font lfCaptionFont;
    int32_t iSmCaptionWidth;
    int32_t iSmCaptionHeight;
    Font lfSmCaptionFont;
    int32_t iMenuWidth;
    int32_t iMenuHeight;
    Font lfMenuFont;
    Font lfStatusFont;
    Font lfMessageFont;
    int32_t iPaddedBorderWidth;
};
using NONCLIENTMETRICSW = NonClientMetrics<LOGFONTW>;
using NONCLIENTMETRICSA = NonClientMetrics<LOGFONTA>;
static_assert(sizeof(NONCLIENTMETRICSW) == 504);
static_assert(sizeof(NONCLIENTMETRICSA) == 344);

// SPI_GETNONCLIENTMETRICS: the record at pvParam, whose cbSize says its form. Unless a caller set
// them, the sizes are those of a 96 DPI system scaled to the primary monitor's DPI and every font
// is the generic sans-serif family (which the font matcher resolves to the user's default sans)
// at 9 points.
// SPI_SETNONCLIENTMETRICS: keeps the record at pvParam (wide form only) for every later query.
// SPI_GETWORKAREA: the primary monitor's work area into the RECT at pvParam.
// SPI_SETSCREENSAVERRUNNING: uiParam non-zero says a screen saver runs; the previous state goes to
// the BOOL at pvParam when there is one. Nothing on this system acts on it, so it is only kept.
// FALSE with ERROR_INVALID_PARAMETER for another action, a missing buffer or a size not known.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni);
// The single-byte form: SPI_GETNONCLIENTMETRICS fills a NONCLIENTMETRICSA, with the face names
// in the system code page; every other action is the wide one's.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);
// Forgets what SPI_SETNONCLIENTMETRICS kept: the defaults follow the DPI again.
void resetNonClientMetrics();

// What SPI_SETSCREENSAVERRUNNING was told: how often, and the state it set last.
struct ScreenSaverRunningRecord {
    int32_t requests = 0;
    bool running = false;
};
ScreenSaverRunningRecord screenSaverRunningRecord();

// System colour indices.
constexpr int32_t COLOR_BTNFACE = 15;
constexpr int32_t COLOR_BTNTEXT = 18;
// The colours kept, by index from 0.
constexpr int32_t systemColorCount = 31;

// The colour as 0x00BBGGRR; 0 for an index beyond the table.
DWORD GetSysColor(int32_t index);
// Sets count colours (0x00BBGGRR) by index; FALSE with ERROR_INVALID_PARAMETER, and nothing
// changed, when an index is beyond the table.
BOOL SetSysColors(int32_t count, const int32_t* indices, const DWORD* colors);
// Puts back the colours of a freshly installed system.
void resetSysColors();

} // namespace host

/*
 * Answers system metric, parameter and colour calls from the driver's display and frame figures,
 * the locale settings, and a settings record that holds what callers have set. Non-client metrics
 * are worked out from the display's dpi on each request until a set is stored;
 * resetNonClientMetrics drops that set again. Colours start from a fixed table and can be changed
 * and reset. The record has a single non-recursive mutex, so a function holding it must not call
 * another that takes it.
 */
#include "host/winsys/system_metrics.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

#include "host/kernel/code_pages.h"
#include "host/kernel/errors.h"
#include "host/kernel/locale.h"
#include "host/winsys/driver.h"

namespace host {

namespace {

// Packs red in the low byte, then green, then blue: rgb(0, 120, 215) gives 0x00D77800.
constexpr DWORD rgb(uint8_t r, uint8_t g, uint8_t b) {
    return r | g << 8 | static_cast<DWORD>(b) << 16;
}

// By colour index, 0 (scroll bar) to 30 (menu bar).
constexpr DWORD defaultSystemColors[] = {
    rgb(200, 200, 200), rgb(0, 0, 0),       rgb(153, 180, 209), rgb(191, 205, 219), rgb(240, 240, 240),
    rgb(255, 255, 255), rgb(100, 100, 100), rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(180, 180, 180), rgb(244, 247, 252), rgb(171, 171, 171), rgb(0, 120, 215),   rgb(255, 255, 255),
    rgb(240, 240, 240), rgb(160, 160, 160), rgb(109, 109, 109), rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(255, 255, 255), rgb(105, 105, 105), rgb(227, 227, 227), rgb(0, 0, 0),       rgb(255, 255, 225),
    rgb(0, 0, 0),       rgb(0, 102, 204),   rgb(185, 209, 234), rgb(215, 228, 242), rgb(0, 120, 215),
    rgb(240, 240, 240),
};
static_assert(std::size(defaultSystemColors) == systemColorCount);

// The generic family the font matcher resolves to the user's default sans, at 9 points.
constexpr char16_t systemFontFace[] = u"sans-serif";
constexpr int32_t systemFontPoints = 9;
constexpr UINT nonClientMetricsSizeW = sizeof(NONCLIENTMETRICSW);
constexpr UINT nonClientMetricsSizeA = sizeof(NONCLIENTMETRICSA);
constexpr UINT withoutPaddedBorder = sizeof(int32_t);

// What the settings calls change; read from any thread (text is measured on several).
struct SystemSettings {
    std::mutex lock;
    ScreenSaverRunningRecord screenSaver;
    std::optional<NONCLIENTMETRICSW> nonClientMetrics;
    DWORD colors[systemColorCount];
    SystemSettings() { std::copy(std::begin(defaultSystemColors), std::end(defaultSystemColors), colors); }
};

SystemSettings& settings() {
    static SystemSettings s;
    return s;
}

int32_t scaled(int32_t value, int32_t dpi) {
    // Sizes are given for 96 dpi, and adding 48 before dividing rounds to nearest: 17 at 144 dpi
    // is (2448 + 48) / 96 = 26. The 64-bit product keeps the multiplication from overflowing.
    return static_cast<int32_t>((static_cast<int64_t>(value) * dpi + 48) / 96);
}

NONCLIENTMETRICSW defaultNonClientMetrics() {
    const int32_t dpi = primaryDisplay().dpi;
    LOGFONTW font{};
    // A point is 1/72 inch, and adding 36 rounds to nearest: at 144 dpi (1296 + 36) / 72 = 18. The
    // minus sign asks for character height rather than cell height.
    font.lfHeight = -static_cast<LONG>((static_cast<int64_t>(systemFontPoints) * dpi + 36) / 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    // The array's end lies past its terminator, so that is copied too.
    std::copy(std::begin(systemFontFace), std::end(systemFontFace), font.lfFaceName);
    NONCLIENTMETRICSW m{};
    m.cbSize = nonClientMetricsSizeW;
    m.iBorderWidth = scaled(1, dpi);
    m.iScrollWidth = m.iScrollHeight = scaled(17, dpi);
    m.iCaptionWidth = scaled(36, dpi);
    // The caption metric counts the line below the caption.
    m.iCaptionHeight = std::max(0, driver().frameMetrics().cyCaption - 1);
    m.iSmCaptionWidth = m.iSmCaptionHeight = scaled(22, dpi);
    m.iMenuWidth = m.iMenuHeight = scaled(19, dpi);
    m.lfCaptionFont = m.lfSmCaptionFont = m.lfMenuFont = m.lfStatusFont = m.lfMessageFont = font;
    m.iPaddedBorderWidth = scaled(4, dpi);
    return m;
}

NONCLIENTMETRICSW currentNonClientMetrics() {
    SystemSettings& s = settings();
    {
        // Released before the defaults are computed, so the driver is not called with the lock
        // held.
        std::lock_guard guard(s.lock);
        if (s.nonClientMetrics) return *s.nonClientMetrics;
    }
    return defaultNonClientMetrics();
}

// Accepts the full structure and the shorter one that ends before iPaddedBorderWidth; callers then
// copy only as many bytes as cbSize names.
bool knownSize(UINT size, UINT full) {
    return size == full || size == full - withoutPaddedBorder;
}

BOOL getNonClientMetricsA(void* pvParam) {
    auto* out = static_cast<NONCLIENTMETRICSA*>(pvParam);
    if (!out || !knownSize(out->cbSize, nonClientMetricsSizeA)) return FALSE;
    const NONCLIENTMETRICSW m = currentNonClientMetrics();
    NONCLIENTMETRICSA a{};
    // The caller's cbSize is kept, because the copy below overwrites that field as well.
    a.cbSize = out->cbSize;
    a.iBorderWidth = m.iBorderWidth;
    a.iScrollWidth = m.iScrollWidth;
    a.iScrollHeight = m.iScrollHeight;
    a.iCaptionWidth = m.iCaptionWidth;
    a.iCaptionHeight = m.iCaptionHeight;
    a.lfCaptionFont = logFontToAnsi(m.lfCaptionFont);
    a.iSmCaptionWidth = m.iSmCaptionWidth;
    a.iSmCaptionHeight = m.iSmCaptionHeight;
    a.lfSmCaptionFont = logFontToAnsi(m.lfSmCaptionFont);
    a.iMenuWidth = m.iMenuWidth;
    a.iMenuHeight = m.iMenuHeight;
    a.lfMenuFont = logFontToAnsi(m.lfMenuFont);
    a.lfStatusFont = logFontToAnsi(m.lfStatusFont);
    a.lfMessageFont = logFontToAnsi(m.lfMessageFont);
    a.iPaddedBorderWidth = m.iPaddedBorderWidth;
    std::memcpy(out, &a, out->cbSize);
    return TRUE;
}

BOOL failWithInvalidParameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

bool systemCodePageIsDoubleByte() {
    CPINFO info{};
    // The maximum must be exactly 2, so UTF-8, with a maximum of 4, does not count as double-byte.
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

} // namespace

int32_t GetSystemMetrics(int32_t index) {
    switch (index) {
    case SM_CXSCREEN: {
        const RECT r = primaryDisplay().bounds;
        return r.right - r.left;
    }
    case SM_CYSCREEN: {
        const RECT r = primaryDisplay().bounds;
        return r.bottom - r.top;
    }
    case SM_CYCAPTION:
        return driver().frameMetrics().cyCaption;
    case SM_CXFRAME:
        return driver().frameMetrics().cxFrame;
    case SM_CYFRAME:
        return driver().frameMetrics().cyFrame;
    case SM_DBCSENABLED:
        return systemCodePageIsDoubleByte() ? 1 : 0;
    case SM_MIDEASTENABLED:
        return isRightToLeftLocale(GetUserDefaultLCID()) ? 1 : 0;
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT) {
    SystemSettings& s = settings();
    switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
        auto* out = static_cast<NONCLIENTMETRICSW*>(pvParam);
        if (!out || !knownSize(out->cbSize, nonClientMetricsSizeW)) break;
        NONCLIENTMETRICSW m = currentNonClientMetrics();
        m.cbSize = out->cbSize;
        std::memcpy(out, &m, out->cbSize);
        return TRUE;
    }
    case SPI_SETNONCLIENTMETRICS: {
        const auto* in = static_cast<const NONCLIENTMETRICSW*>(pvParam);
        if (!in || !knownSize(in->cbSize, nonClientMetricsSizeW)) break;
        // Starting from the current metrics keeps their padded border when the input is the
        // shorter structure. This call takes the lock itself, so it must come before the guard
        // below.
        NONCLIENTMETRICSW m = currentNonClientMetrics();
        std::memcpy(&m, in, in->cbSize);
        // The stored copy is marked full-size, whatever cbSize the input brought.
        m.cbSize = nonClientMetricsSizeW;
        std::lock_guard guard(s.lock);
        s.nonClientMetrics = m;
        return TRUE;
    }
    case SPI_GETWORKAREA:
        if (!pvParam) break;
        *static_cast<RECT*>(pvParam) = primaryDisplay().workArea;
        return TRUE;
    case SPI_SETSCREENSAVERRUNNING: {
        std::lock_guard guard(s.lock);
        // The old state has to be reported before it is overwritten.
        if (pvParam) *static_cast<BOOL*>(pvParam) = s.screenSaver.running ? TRUE : FALSE;
        // Counts each request, including one that leaves the state as it was.
        ++s.screenSaver.requests;
        s.screenSaver.running = uiParam != 0;
        return TRUE;
    }
    default:
        break;
    }
    return failWithInvalidParameter();
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni) {
    // This structure holds font names, so the ANSI call needs its own conversion; the other
    // actions SystemParametersInfoW handles carry no text and are passed on.
    if (action == SPI_GETNONCLIENTMETRICS) return getNonClientMetricsA(pvParam) ? TRUE : failWithInvalidParameter();
    if (action == SPI_SETNONCLIENTMETRICS) return failWithInvalidParameter();
    return SystemParametersInfoW(action, uiParam, pvParam, winIni);
}

void resetNonClientMetrics() {
    SystemSettings& s = settings();
    std::lock_guard guard(s.lock);
    s.nonClientMetrics.reset();
}

ScreenSaverRunningRecord screenSaverRunningRecord() {
    SystemSettings& s = settings();
    std::lock_guard guard(s.lock);
    return s.screenSaver;
}

DWORD GetSysColor(int32_t index) {
    // An index out of range gives 0, which is also the value of black.
    if (index < 0 || index >= systemColorCount) return 0;
    SystemSettings& s = settings();
    std::lock_guard guard(s.lock);
    return s.colors[index];
}

BOOL SetSysColors(int32_t count, const int32_t* indices, const DWORD* colors) {
    if (count < 0 || (count > 0 && (!indices || !colors))) return failWithInvalidParameter();
    // All indices are checked before any colour is stored, so a bad one leaves the colours
    // unchanged.
    for (int32_t i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= systemColorCount) return failWithInvalidParameter();
    SystemSettings& s = settings();
    std::lock_guard guard(s.lock);
    // Masks off the top byte, leaving the three colour bytes; for a repeated index the last entry
    // wins.
    for (int32_t i = 0; i < count; ++i) s.colors[indices[i]] = colors[i] & 0xFFFFFF;
    return TRUE;
}

void resetSysColors() {
    SystemSettings& s = settings();
    std::lock_guard guard(s.lock);
    std::copy(std::begin(defaultSystemColors), std::end(defaultSystemColors), s.colors);
}

} // namespace host

/*
 * Puts an image with per-pixel alpha on a layered window and switches the title bar to dark. The
 * image is copied into a 32-bit DIB, premultiplied there and handed over through the DIB's memory
 * device context, so the caller's image stays as it was.
 */
#include "platform/windows/win32/layered_windows.h"

#include "foundation/core/ref.h"
#include "host/gdi/window_painting.h"
#include "host/kernel/errors.h"
#include "host/winsys/windows.h"
#include "imaging/pictures/dib_section.h"
#include "platform/platform_texts.h"
#include "platform/system/os_version.h"
#include "platform/system/platform_api.h"

namespace zt {

using namespace host;

namespace {

constexpr uint32_t newerDarkModeAttribute = 20;
constexpr uint32_t firstDarkModeBuild = 17763;
constexpr uint32_t lastEarlierDarkModeBuild = 19040;
constexpr COLORREF noColourKey = 0x1FFFFFFF;

} // namespace

bool setLayeredWindowImage(HWND window, Image* image, int32_t opacity, bool clicksPassThrough) {
    if (!image || image->width() < 1 || image->height() < 1) return false;
    // The style call answers the previous style, and 0 is a valid one. Clearing the last error
    // first lets the next check tell that 0 from a failure.
    SetLastError(0);
    const LONG_PTR exStyle = WS_EX_LAYERED | (clicksPassThrough ? WS_EX_TRANSPARENT : 0);
    if (platformApi->setWindowLongPtr(window, GWL_EXSTYLE, exStyle) == 0 && GetLastError() != 0) return false;
    Ref<DibImage> copy = createDibImage(image->width(), image->height(), 32);
    copy->copyImage(image);
    for (int32_t y = 0; y < copy->height(); ++y) {
        uint8_t* p = copy->row(y);
        for (int32_t x = 0; x < copy->width(); ++x, p += 4) {
            // Alpha 255 at opacity 128 gives 255 * 128 / 256 = 127, and a channel of 200 becomes
            // 127 * 200 / 256 = 99. At 255 the colour is left alone, since dividing by 256 would
            // darken it: 200 would turn into 199.
            const int32_t e = p[3] * opacity / 256;
            if (e < 255)
                for (int32_t c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(e * p[c] / 256);
            p[3] = static_cast<uint8_t>(e);
        }
    }
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    const POINT topLeft{r.left, r.top};
    const SIZE size{copy->width(), copy->height()};
    const POINT origin{0, 0};
    // AC_SRC_ALPHA expects premultiplied colours, which the loop has made; the constant alpha
    // stays at 255 because the opacity is already in the pixels.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return UpdateLayeredWindow(window, 0, &topLeft, &size, copy->dib()->memoryDC(), &origin, noColourKey, &blend,
                               ULW_ALPHA) != FALSE;
}

bool setDarkTitleBar(HWND window, bool dark) {
    if (osVersion.platformId != 2 || osVersion.major < 10 || osVersion.build < firstDarkModeBuild) return false;
    // The attribute's number changed with build 19041.
    const uint32_t attribute =
        osVersion.build > lastEarlierDarkModeBuild ? newerDarkModeAttribute : win32WindowTexts.earlierDarkModeAttribute;
    const BOOL value = dark ? TRUE : FALSE;
    return dwmSetWindowAttribute(window, attribute, &value, sizeof value) == 0;
}

} // namespace zt

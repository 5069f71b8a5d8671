/*
 * Runs the paint cycle of windows and fills layered windows from a source context. BeginPaint
 * takes the update rectangle, makes a context clipped to it and has the window erase its
 * background; EndPaint presents what was drawn and ends that context, so the two must come in
 * pairs. UpdateLayeredWindow bypasses this cycle and writes the window's store directly before
 * presenting it. The window system reaches the painting, erasing and cursor functions through the
 * table that connectWindowGraphics installs.
 */
#include "host/gdi/window_painting.h"

#include <algorithm>

#include "host/gdi/brushes.h"
#include "host/gdi/cursors.h"
#include "host/gdi/objects.h"
#include "host/kernel/errors.h"
#include "host/winsys/graphics_layer.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

// FALSE also serves as the null handle where the caller returns an HDC.
BOOL failWith(uint32_t error) {
    SetLastError(error);
    return FALSE;
}

// A source pixel with the alpha it brings: its own for 32-bit pixels asked for it, else opaque.
uint32_t sourcePixel(const PixelSurface& s, int32_t x, int32_t y, bool ownAlpha) {
    if (ownAlpha && s.bitCount == 32) {
        const uint8_t* p = s.row(y) + static_cast<intptr_t>(x) * 4;
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    const COLORREF c = s.pixel(x, y);
    // COLORREF has red lowest while the store has blue lowest, so the two swap: red 0x000000FF
    // becomes 0xFFFF0000.
    return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16 | 0xFF000000u;
}

// Scales all four bytes, alpha included, which keeps a premultiplied pixel premultiplied:
// 0xFF804020 by 128 gives 0x80402010.
uint32_t scaled(uint32_t pixel, uint32_t alpha) {
    if (alpha == 255) return pixel;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((pixel >> shift & 0xFF) * alpha + 127) / 255 << shift;
    return out;
}

// Takes the pending update and lets the window erase its background, drawing nothing more.
void paintWindow(HWND window) {
    PAINTSTRUCT paint{};
    if (BeginPaint(window, &paint)) EndPaint(window, &paint);
}

// Fills just the clip box, so inside BeginPaint no more than the update rectangle is erased.
BOOL eraseWith(HDC dc, HBRUSH brush) {
    RECT box;
    if (GetClipBox(dc, &box) == ERROR) return FALSE;
    return FillRect(dc, &box, brush) != 0;
}

// System cursors are named by a number passed in the place of the name pointer.
HCURSOR systemCursor(uintptr_t id) {
    return LoadCursorW(0, reinterpret_cast<const char16_t*>(id));
}

} // namespace

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!paint) return failWith(ERROR_INVALID_PARAMETER);
    if (!IsWindow(window)) return failWith(ERROR_INVALID_WINDOW_HANDLE);
    RECT update{};
    bool erase = false;
    takeUpdateRegion(window, &update, &erase);
    const HDC dc = makeWindowContext(window, false, true);
    if (!dc) return 0;
    // Set before WM_ERASEBKGND is sent below, so the erasing stays within the update rectangle as
    // well.
    gdiObjectAs<WindowContext>(dc)->clipRect = update;
    *paint = {};
    paint->hdc = dc;
    paint->rcPaint = update;
    // fErase stays TRUE when the window answers 0 to the message, telling the painter that the
    // background is still to be drawn.
    if (erase) paint->fErase = SendMessageW(window, WM_ERASEBKGND, static_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint) return failWith(ERROR_INVALID_PARAMETER);
    auto* context = gdiObjectAs<WindowContext>(paint->hdc);
    // Refuses contexts from GetDC or GetWindowDC, and one that BeginPaint made for another window.
    if (!context || !context->painting || context->window != window) return failWith(ERROR_INVALID_PARAMETER);
    // The changed rectangles live in the context, so they have to be handed over before it is
    // removed.
    context->present();
    removeContext(paint->hdc, *context);
    return TRUE;
}

HDC GetWindowDC(HWND window) {
    return window ? makeWindowContext(window, true, false) : GetDC(0);
}

// Replaces the window's pixels with the source's; nothing is blended with the old content. A null
// position or size keeps the current one. The first context and the colour key are ignored.
BOOL UpdateLayeredWindow(HWND window, HDC, const POINT* destinationPoint, const SIZE* size, HDC source,
                         const POINT* sourcePoint, COLORREF, const BLENDFUNCTION* blend, DWORD flags) {
    if (!IsWindow(window)) return failWith(ERROR_INVALID_WINDOW_HANDLE);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const bool alphaBlend = flags == ULW_ALPHA && blend && blend->BlendOp == AC_SRC_OVER;
    if ((style & WS_CHILD) || !(exStyle & WS_EX_LAYERED) || (!alphaBlend && flags != ULW_OPAQUE))
        return failWith(ERROR_INVALID_PARAMETER);
    RECT r{};
    GetWindowRect(window, &r);
    const POINT to = destinationPoint ? *destinationPoint : POINT{r.left, r.top};
    const SIZE extent = size ? *size : SIZE{r.right - r.left, r.bottom - r.top};
    auto* from = gdiObjectAs<DeviceContext>(source);
    PixelSurface* pixels = from ? from->surface() : nullptr;
    // Checked before the window is moved, so a call with an unusable source leaves it in place.
    if (extent.cx < 0 || extent.cy < 0 || !pixels || !pixels->bits) return failWith(ERROR_INVALID_PARAMETER);
    if (to.x != r.left || to.y != r.top || extent.cx != r.right - r.left || extent.cy != r.bottom - r.top)
        SetWindowPos(window, 0, to.x, to.y, extent.cx, extent.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Fetched after the move, because a new size can change the store's dimensions and pixels.
    const StorePixels store = windowStorePixels(window);
    if (!store.pixels) return TRUE;
    const POINT at = sourcePoint ? *sourcePoint : POINT{0, 0};
    const POINT o = from->surfaceOffset();
    const RECT area = from->visibleArea();
    const bool ownAlpha = alphaBlend && (blend->AlphaFormat & AC_SRC_ALPHA);
    // An opaque update uses 255, at which scaled returns the pixel unchanged.
    const uint32_t constant = alphaBlend ? blend->SourceConstantAlpha : 255;
    for (int32_t y = 0; y < store.height; ++y)
        for (int32_t x = 0; x < store.width; ++x) {
            // Walks the store rather than the source. With a source 100 wide, starting at 20,
            // store columns from 80 on fall outside and become 0, fully transparent. Adding o
            // turns context coordinates into surface coordinates.
            const int64_t sx = int64_t(at.x) + x, sy = int64_t(at.y) + y;
            const bool inside = sx >= area.left && sx < area.right && sy >= area.top && sy < area.bottom;
            store.pixels[static_cast<std::size_t>(y) * store.width + x] =
                inside ? scaled(sourcePixel(*pixels, static_cast<int32_t>(sx) + o.x, static_cast<int32_t>(sy) + o.y,
                                            ownAlpha),
                                constant)
                       : 0;
        }
    presentWindowStore(window, {{0, 0, store.width, store.height}});
    return TRUE;
}

// Fills the whole table before installing it in one call.
void connectWindowGraphics() {
    GraphicsLayer layer;
    layer.paint = paintWindow;
    layer.erase = eraseWith;
    layer.setCursor = SetCursor;
    layer.systemCursor = systemCursor;
    layer.iconPixels = copyIconShape;
    setGraphicsLayer(layer);
}

} // namespace host

#pragma once
// Painting windows: contexts of a window that draw into its top-level window's store
// (host/winsys/window_stores.h), the paint cycle that takes the window's update region
// (host/winsys/painting.h), and layered windows, whose store is the image they are given. What
// a window's context changed goes to the driver when it is released or the paint ends.
#include "host/gdi/fonts.h"
#include "host/gdi/gdi.h"

namespace host {

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase; // the background still needs erasing: WM_ERASEBKGND answered 0
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    uint8_t rgbReserved[32];
};

// Takes the update region: a context of the client area cut to it (nothing when it was empty),
// after WM_ERASEBKGND when the region was to be erased. 0 for a window that does not exist or a
// null record.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A context of the whole window, its frame included; the screen's for window 0. ReleaseDC ends it.
HDC GetWindowDC(HWND window);

struct BLENDFUNCTION {
    uint8_t BlendOp;
    uint8_t BlendFlags;
    uint8_t SourceConstantAlpha;
    uint8_t AlphaFormat;
};

constexpr uint8_t AC_SRC_OVER = 0x00;
constexpr uint8_t AC_SRC_ALPHA = 0x01;
constexpr DWORD ULW_COLORKEY = 0x01;
constexpr DWORD ULW_ALPHA = 0x02;
constexpr DWORD ULW_OPAQUE = 0x04;

// A WS_EX_LAYERED top-level window shows the source's pixels: it moves to the destination point
// and takes the size when they are given, and its store becomes the image, premultiplied by the
// source's alpha (AC_SRC_ALPHA, 32-bit sources) and the constant alpha (ULW_ALPHA), or opaque
// (ULW_OPAQUE). The colour key is not offered. FALSE with ERROR_INVALID_PARAMETER for another
// window, flag or blend, or a source without pixels.
BOOL UpdateLayeredWindow(HWND window, HDC destination, const POINT* destinationPoint, const SIZE* size, HDC source,
                         const POINT* sourcePoint, COLORREF colorKey, const BLENDFUNCTION* blend, DWORD flags);

// Hands the window system the graphics it needs for its default procedure (graphics_layer.h):
// painting, erasing with the class brush and showing cursors. Programs call it once at start.
void connectWindowGraphics();

} // namespace host

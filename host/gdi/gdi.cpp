/*
 * Creates and deletes device contexts and bitmaps, and copies, stretches, sets and reads pixels in
 * software. A drawing call turns its handle into a context, takes the surface, clip box and
 * surface offset from it, clips in the context's coordinates, adds the offset to reach the pixels
 * and then reports the changed rectangle through touched. Two objects are shared and outlive any
 * caller: the screen context that stands in for handle 0, and the one-pixel bitmap that fresh
 * memory contexts hold. A bitmap's selectedInto names the context holding it, and it must be
 * deselected, or that context deleted, before DeleteObject accepts it.
 */
#include "host/gdi/gdi.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/gdi/fonts/font_object.h"
#include "host/gdi/objects.h"
#include "host/kernel/errors.h"
#include "host/winsys/names.h"
#include "host/winsys/rectangles.h"

namespace host {

namespace {

// What calls given no context (0) read the screen's capabilities from.
HDC screenContext() {
    // The static is initialised once even when several threads arrive together. DeleteDC compares
    // against this handle and will not remove it.
    static HDC dc = addGdiObject(std::make_unique<DisplayContext>());
    return dc;
}

// What a fresh memory context holds: one monochrome pixel, shared and never deleted.
HBITMAP stockBitmap() {
    static HBITMAP bitmap = [] {
        auto object = std::make_unique<BitmapObject>();
        // One row of stride 4, zeroed, so the single pixel has index 0 and reads as the palette's
        // black.
        object->memory.reset(new uint8_t[4]());
        object->surface.width = object->surface.height = object->surface.bitCount = 1;
        object->surface.stride = 4;
        object->surface.bits = object->memory.get();
        object->surface.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        return addGdiObject(std::move(object));
    }();
    return bitmap;
}

// Null comes back only for a nonzero handle that is no context. Functions that must not fall back
// to the screen call gdiObjectAs directly instead.
DeviceContext* contextOf(HDC dc) {
    return gdiObjectAs<DeviceContext>(dc ? dc : screenContext());
}

// The bitmap made over fresh zeroed memory of the surface's layout; 0 when the memory cannot be had.
HBITMAP makeBitmap(PixelSurface surface) {
    auto object = std::make_unique<BitmapObject>();
    // The non-throwing new turns a failed allocation into an error code and a 0 handle instead of
    // an exception.
    object->memory.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(surface.stride * surface.height)]());
    if (!object->memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The surface points into memory owned by the same object, so the pixels live exactly as long
    // as the bitmap.
    surface.bits = object->memory.get();
    object->surface = std::move(surface);
    return addGdiObject(std::move(object));
}

// Formats below 8 bits never match, because their pixels can start in the middle of a byte and
// transfer's row copy moves whole bytes.
bool sameLayout(const PixelSurface& a, const PixelSurface& b) {
    return a.bitCount == b.bitCount && a.bitCount >= 8 && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask && (a.bitCount > 8 || a.palette.size() == b.palette.size());
}

// Cuts a copy of w x h at (x, y) from (sx, sy) to the destination's clip box and the source's
// area; false when nothing is left.
bool clipTransfer(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t& sx, int32_t& sy, const RECT& box,
                  const RECT& sourceArea) {
    auto cut = [](int32_t& a, int32_t& sa, int32_t& n, int32_t low, int32_t high, int32_t sourceLow,
                  int32_t sourceHigh) {
        // One axis at a time: the start moves by the larger of the two shortfalls, and source and
        // destination move together. With a -5, sa 0, n 20, a box of 0 to 10 and a source of 0 to
        // 100, the shift is 5, giving a 0, sa 5 and a count of min(15, 10, 95) = 10.
        int64_t shift = std::max<int64_t>(
            {0, static_cast<int64_t>(low) - a, static_cast<int64_t>(sourceLow) - static_cast<int64_t>(sa)});
        int64_t start = a + shift, sourceStart = sa + shift;
        int64_t count = std::min<int64_t>({n - shift, high - start, sourceHigh - sourceStart});
        if (count <= 0) return false;
        a = static_cast<int32_t>(start);
        sa = static_cast<int32_t>(sourceStart);
        n = static_cast<int32_t>(count);
        return true;
    };
    // x may already be cut when the y axis turns out empty, so the arguments are meaningful only
    // after a true result.
    return w > 0 && h > 0 && cut(x, sx, w, box.left, box.right, sourceArea.left, sourceArea.right) &&
           cut(y, sy, h, box.top, box.bottom, sourceArea.top, sourceArea.bottom);
}

// Right and bottom are exclusive, as in the rest of the rectangle code: a box of 0 to 10 holds 9
// but not 10.
bool inside(const RECT& box, int64_t x, int64_t y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// A clip is a single rectangle here, so the answer is never a complex region.
int32_t regionKind(const RECT& box) {
    return IsRectEmpty(&box) ? NULLREGION : SIMPLEREGION;
}

// Takes surface coordinates that are already clipped and checks no bounds itself. Equal layouts
// are copied as bytes, the 24 to 32-bit case has its own loop, and everything else converts
// through COLORREF.
void transfer(PixelSurface& dest, int32_t x, int32_t y, int32_t w, int32_t h, const PixelSurface& source, int32_t sx,
              int32_t sy) {
    if (sameLayout(dest, source)) {
        int32_t bytes = source.bitCount / 8;
        // Within one surface, rows go in the order that reads each before it is overwritten.
        bool upward = dest.bits == source.bits && y > sy;
        for (int32_t i = 0; i < h; ++i) {
            // When moving three rows down by one, row 2 goes first, then 1, then 0; the other
            // order would copy row 0 over row 1 before it was read. Overlap within a row is left
            // to memmove.
            int32_t r = upward ? h - 1 - i : i;
            std::memmove(dest.row(y + r) + static_cast<intptr_t>(x) * bytes,
                         source.row(sy + r) + static_cast<intptr_t>(sx) * bytes, static_cast<std::size_t>(w) * bytes);
        }
        return;
    }
    // A 24-bit back buffer into a window's 32-bit store: the window canvas's copy on every paint.
    if (source.bitCount == 24 && dest.bitCount == 32 && dest.redMask == 0xFF0000 && dest.greenMask == 0xFF00 &&
        dest.blueMask == 0xFF) {
        for (int32_t i = 0; i < h; ++i) {
            const uint8_t* in = source.row(sy + i) + static_cast<intptr_t>(sx) * 3;
            auto* out = reinterpret_cast<uint32_t*>(dest.row(y + i)) + x;
            // Blue comes first in the 24-bit source and lands in the low byte. The destination's
            // top byte becomes 0.
            for (int32_t j = 0; j < w; ++j, in += 3)
                out[j] = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
        }
        return;
    }
    // All source pixels are read before any is written, so overlapping areas of one surface copy
    // correctly here too, at the cost of a temporary buffer.
    std::vector<COLORREF> colours(static_cast<std::size_t>(w) * h);
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) colours[static_cast<std::size_t>(i) * w + j] = source.pixel(sx + j, sy + i);
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) dest.setPixel(x + j, y + i, colours[static_cast<std::size_t>(i) * w + j]);
}

// Describes a layout only; bits stays unset until makeBitmap allocates the memory. A 24-bit
// surface gets neither masks nor a palette.
PixelSurface compatibleSurface(int32_t width, int32_t height, int32_t bits) {
    PixelSurface s;
    s.width = width;
    s.height = height;
    s.bitCount = bits;
    s.stride = dibStride(width, bits);
    if (bits == 16) {
        // The primary display decides between 5-6-5 and 5-5-5, so a 16-bit bitmap matches the
        // screen's green depth.
        bool six = primaryDisplay().greenBits16 == 6;
        s.redMask = six ? 0xF800 : 0x7C00;
        s.greenMask = six ? 0x07E0 : 0x03E0;
        s.blueMask = 0x001F;
    } else if (bits == 32) {
        s.redMask = 0xFF0000;
        s.greenMask = 0x00FF00;
        s.blueMask = 0x0000FF;
    } else if (bits <= 8) {
        int32_t entries = 1 << bits;
        for (int32_t i = 0; i < entries; ++i) {
            // An even grey ramp from 0 to 255: with 4 bits the step is 17, and with 1 bit the
            // entries are black and white.
            auto level = static_cast<uint8_t>(i * 255 / (entries - 1));
            s.palette.push_back({level, level, level, 0});
        }
    }
    return s;
}

} // namespace

HDC GetDC(HWND window) {
    if (window != 0) return makeWindowContext(window, false, false);
    // Text is measured on any thread: each caller selects fonts into a context of its own.
    auto context = std::make_unique<DisplayContext>();
    // The mark decides who may free the context: ReleaseDC accepts it and DeleteDC refuses it.
    context->fromGetDC = true;
    return addGdiObject(std::move(context));
}

int32_t ReleaseDC(HWND window, HDC dc) {
    if (auto* own = gdiObjectAs<WindowContext>(dc)) {
        // The context must belong to the given window, and one in use for painting is not released
        // here.
        if (own->window != window || own->painting) return 0;
        // Presented while the context still exists; removal comes last.
        own->present();
        removeContext(dc, *own);
        return 1;
    }
    auto* context = gdiObjectAs<DisplayContext>(dc);
    // The window argument is not compared for screen contexts. One made by CreateDCW lacks the
    // mark, so it gets 0 here and is left for DeleteDC.
    if (!context || !context->fromGetDC) return 0;
    removeContext(dc, *context);
    return 1;
}

HDC CreateCompatibleDC(HDC dc) {
    if (!contextOf(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto context = std::make_unique<MemoryContext>();
    HBITMAP stock = stockBitmap();
    // The stock bitmap's selectedInto stays 0, which lets any number of memory contexts hold it at
    // once.
    context->selected = stock;
    return addGdiObject(std::move(context));
}

BOOL DeleteDC(HDC dc) {
    // Accepts what CreateDCW made. The shared screen context and those from GetDC fall through to
    // the memory context lookup below.
    if (auto* display = gdiObjectAs<DisplayContext>(dc); display && dc != screenContext() && !display->fromGetDC) {
        removeContext(dc, *display);
        return TRUE;
    }
    auto* context = gdiObjectAs<MemoryContext>(dc);
    if (!context) return FALSE;
    // Freeing the bitmap's mark lets it be deleted or selected elsewhere afterwards; the bitmap
    // itself survives the context.
    if (auto* bitmap = gdiObjectAs<BitmapObject>(context->selected); bitmap && context->selected != stockBitmap())
        bitmap->selectedInto = 0;
    removeContext(dc, *context);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
    DeviceContext* context = contextOf(dc);
    if (!context || width < 1 || height < 1 || width > maxDibSide || height > maxDibSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int32_t bits = context->bitsPerPixel();
    // A memory context passes on the depth of its selected bitmap. One that still holds the stock
    // bitmap therefore yields a 1-bit bitmap, not one of the screen's depth.
    if (auto* memory = dynamic_cast<MemoryContext*>(context))
        if (PixelSurface* selected = memory->surface()) bits = selected->bitCount;
    return makeBitmap(compatibleSurface(width, height, bits));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared before the checks, so the caller finds null after any failure.
    if (bits) *bits = nullptr;
    PixelSurface surface;
    if (usage != DIB_RGB_COLORS || section != 0 || !bits || !surfaceFromInfo(info, surface)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HBITMAP bitmap = makeBitmap(std::move(surface));
    // The caller gets a pointer into memory the bitmap owns, usable until the bitmap is deleted.
    if (bitmap) *bits = gdiObjectAs<BitmapObject>(bitmap)->surface.bits;
    return bitmap;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    // Fonts go into any kind of context, while bitmaps below need a memory context.
    if (gdiObjectAs<FontObject>(object)) {
        auto* any = gdiObjectAs<DeviceContext>(dc);
        return any ? selectFont(*any, object) : 0;
    }
    auto* context = gdiObjectAs<MemoryContext>(dc);
    auto* bitmap = gdiObjectAs<BitmapObject>(object);
    // A bitmap can be held by one context at a time, but selecting it again into the same one is
    // allowed.
    if (!context || !bitmap || (bitmap->selectedInto && bitmap->selectedInto != dc)) return 0;
    HGDIOBJ previous = context->selected;
    // The old mark is cleared before the new one is set. When both are the same bitmap, the
    // reverse order would leave it selected but unmarked, and so deletable.
    if (auto* old = gdiObjectAs<BitmapObject>(previous)) old->selectedInto = 0;
    context->selected = object;
    if (object != stockBitmap()) bitmap->selectedInto = dc;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (gdiObjectAs<FontObject>(object)) return deleteFont(object);
    // The system colours' brushes are shared: deleting one does nothing.
    if (auto* brush = gdiObjectAs<BrushObject>(object)) {
        if (brush->systemColor < 0) removeGdiObject(object);
        return TRUE;
    }
    auto* bitmap = gdiObjectAs<BitmapObject>(object);
    // A bitmap still selected somewhere is refused, since its context would be left holding a dead
    // handle.
    if (!bitmap || bitmap->selectedInto) return FALSE;
    // Deleting the stock bitmap reports success and removes nothing.
    if (object != stockBitmap()) removeGdiObject(object);
    return TRUE;
}

BOOL BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX, int32_t sourceY,
            DWORD rop) {
    DeviceContext* to = contextOf(dest);
    DeviceContext* from = contextOf(source);
    if (rop != SRCCOPY || !to || !from) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PixelSurface* out = to->surface();
    PixelSurface* in = from->surface();
    if (!out || !in) return FALSE;
    // A copy that is clipped away entirely still counts as success. The source is bounded by its
    // visible area, the destination by its clip box.
    if (clipTransfer(x, y, width, height, sourceX, sourceY, to->clipBox(), from->visibleArea())) {
        const POINT d = to->surfaceOffset(), o = from->surfaceOffset();
        transfer(*out, x + d.x, y + d.y, width, height, *in, sourceX + o.x, sourceY + o.y);
        // Reported in the context's coordinates, without the surface offset, and already clipped.
        to->touched({x, y, x + width, y + height});
    }
    return TRUE;
}

int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight, int32_t xSrc,
                      int32_t ySrc, int32_t srcWidth, int32_t srcHeight, const void* bits, const BITMAPINFO* info,
                      UINT usage, DWORD rop) {
    DeviceContext* context = contextOf(dc);
    PixelSurface source;
    if (!context || !bits || usage != DIB_RGB_COLORS || rop != SRCCOPY || destWidth < 1 || destHeight < 1 ||
        srcWidth < 1 || srcHeight < 1 || !surfaceFromInfo(info, source))
        return 0;
    PixelSurface* out = context->surface();
    if (!out) return 0;
    // The const is dropped only to fit the surface's field; source is only read below.
    source.bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits));
    const RECT box = context->clipBox();
    const POINT offset = context->surfaceOffset();
    // The source rectangle's top row, counted from the top.
    int64_t top = source.bottomUp ? static_cast<int64_t>(source.height) - ySrc - srcHeight : ySrc;
    for (int32_t j = 0; j < destHeight; ++j) {
        int64_t dy = static_cast<int64_t>(yDest) + j;
        // Nearest source row, rounded down: stretching 2 rows to 4 reads rows 0, 0, 1, 1. In a
        // bottom-up source of height 10, ySrc 0 with srcHeight 4 starts at top row 6.
        int64_t sy = top + static_cast<int64_t>(j) * srcHeight / destHeight;
        if (dy < box.top || dy >= box.bottom || sy < 0 || sy >= source.height) continue;
        for (int32_t i = 0; i < destWidth; ++i) {
            int64_t dx = static_cast<int64_t>(xDest) + i;
            int64_t sx = xSrc + static_cast<int64_t>(i) * srcWidth / destWidth;
            // Pixels that map outside the source are skipped, leaving the destination as it was,
            // rather than repeating the edge.
            if (dx < box.left || dx >= box.right || sx < 0 || sx >= source.width) continue;
            out->setPixel(static_cast<int32_t>(dx) + offset.x, static_cast<int32_t>(dy) + offset.y,
                          source.pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        }
    }
    // The far edges are capped at INT32_MAX, so a large position plus size cannot wrap into a
    // negative edge.
    const RECT dest{xDest, yDest, static_cast<int32_t>(std::min<int64_t>(int64_t(xDest) + destWidth, INT32_MAX)),
                    static_cast<int32_t>(std::min<int64_t>(int64_t(yDest) + destHeight, INT32_MAX))};
    RECT drawn;
    if (IntersectRect(&drawn, &dest, &box)) context->touched(drawn);
    // The full height is returned even if clipping left nothing to draw.
    return destHeight;
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
    DeviceContext* context = contextOf(dc);
    PixelSurface* out = context ? context->surface() : nullptr;
    // A null context makes out null as well, so the test stops before clipBox is called on it.
    if (!out || !inside(context->clipBox(), x, y)) return CLR_INVALID;
    const POINT offset = context->surfaceOffset();
    out->setPixel(x + offset.x, y + offset.y, color);
    context->touched({x, y, x + 1, y + 1});
    // Read back from the surface, so the caller sees the colour the format could hold, which may
    // differ from the one asked for.
    return out->pixel(x + offset.x, y + offset.y);
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
    DeviceContext* context = contextOf(dc);
    PixelSurface* in = context ? context->surface() : nullptr;
    if (!in || !inside(context->clipBox(), x, y)) return CLR_INVALID;
    const POINT offset = context->surfaceOffset();
    return in->pixel(x + offset.x, y + offset.y);
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
    DeviceContext* context = contextOf(dc);
    if (!context) return 0;
    // The sizes, dpi and refresh rate describe the primary display whatever the context; only
    // BITSPIXEL asks the context itself.
    const DisplayInfo display = primaryDisplay();
    switch (index) {
    case HORZRES:
        return display.bounds.right - display.bounds.left;
    case VERTRES:
        return display.bounds.bottom - display.bounds.top;
    case BITSPIXEL:
        return context->bitsPerPixel();
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return display.dpi;
    case VREFRESH:
        return display.refreshRate;
    default:
        return 0;
    }
}

HDC CreateDCW(const char16_t* driver, const char16_t* device, const char16_t*, const DEVMODEW*) {
    // Only the display driver is known, and naming a device fails the call.
    if (!driver || device || foldedName(driver) != u"display") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return addGdiObject(std::make_unique<DisplayContext>());
}

int32_t GetClipBox(HDC dc, RECT* rect) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    if (!context || !rect) return ERROR;
    *rect = context->clipBox();
    return regionKind(*rect);
}

int32_t IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    if (!context) return ERROR;
    // The first call starts from the visible area, later ones from the stored clip, so the clip
    // can only shrink: 0 to 100 cut by 20 to 150 leaves 20 to 100.
    RECT clip = context->clipRect.value_or(context->visibleArea());
    const RECT cut{left, top, right, bottom};
    IntersectRect(&clip, &clip, &cut);
    // An empty result is stored too. It counts as a set clip, so later drawing is cut to nothing
    // instead of falling back to the visible area.
    context->clipRect = clip;
    return regionKind(context->clipBox());
}

BOOL GetDCOrgEx(HDC dc, POINT* point) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    if (!context || !point) return FALSE;
    *point = context->origin();
    return TRUE;
}

} // namespace host

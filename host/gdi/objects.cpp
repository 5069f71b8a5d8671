/*
 * Keeps the handle table and turns pixels of each supported depth to and from COLORREF. Handles
 * are resolved through the table on each use, and its mutex guards the map alone, not the objects
 * in it. A surface gets its layout from surfaceFromInfo and its bits from the caller; after that
 * pixel and setPixel go through row, which hides the memory order. Contexts derive their clip box
 * from the visible area of their kind, so a memory context follows whatever bitmap is selected at
 * that moment.
 */
#include "host/gdi/objects.h"

#include <bit>
#include <map>
#include <mutex>

#include "host/gdi/fonts/font_object.h"
#include "host/winsys/rectangles.h"

namespace host {

namespace {

struct ObjectTable {
    std::mutex lock;
    std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    // Handles count up and are never given twice; the low bits stay clear like a pointer's.
    uintptr_t next = 0x10000;
};

ObjectTable& table() {
    static ObjectTable t;
    return t;
}

// Brings a masked field to 8 bits, the mask being one unbroken run of bits. Narrow fields are
// shifted up without filling the low bits: 0x7C00 under mask 0x7C00 is 31, which becomes 248, not
// 255. Fields wider than 8 bits keep their top 8. An absent mask reads as 0.
uint32_t maskedChannel(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    uint32_t v = (value & mask) >> shift;
    return width >= 8 ? v >> (width - 8) : v << (8 - width);
}

// The reverse of maskedChannel: 255 under mask 0x7C00 drops to 31 and lands at bit 10 as 0x7C00.
uint32_t toMask(uint32_t channel, uint32_t mask) {
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    uint32_t v = width >= 8 ? channel << (width - 8) : channel >> (8 - width);
    return (v << shift) & mask;
}

// Picks the smallest squared distance over the three channels. The strict comparison gives ties to
// the lowest index, and an empty palette answers 0.
int32_t nearestPaletteEntry(const std::vector<RGBQUAD>& palette, COLORREF color) {
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        int32_t dr = palette[i].rgbRed - static_cast<int32_t>(color & 0xFF);
        int32_t dg = palette[i].rgbGreen - static_cast<int32_t>(color >> 8 & 0xFF);
        int32_t db = palette[i].rgbBlue - static_cast<int32_t>(color >> 16 & 0xFF);
        int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

// Assembles the value lowest byte first, one byte at a time, so p needs no alignment and 3-byte
// pixels work too.
uint32_t loadBytes(const uint8_t* p, int32_t n) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void storeBytes(uint8_t* p, int32_t n, uint32_t v) {
    for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

// Does no bounds check: x and y must lie within the surface, and bits must be set.
COLORREF PixelSurface::pixel(int32_t x, int32_t y) const {
    const uint8_t* r = row(y);
    if (bitCount <= 8) {
        int32_t perByte = 8 / bitCount;
        // The leftmost pixel sits in the highest bits of its byte: at 4 bits, x = 0 shifts by 4
        // and x = 1 by 0.
        uint32_t index = r[x / perByte] >> (8 - bitCount - (x % perByte) * bitCount) & ((1u << bitCount) - 1);
        // A palette may be shorter than the depth allows, so an index past its end reads as black.
        if (index >= palette.size()) return 0;
        const RGBQUAD& q = palette[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    uint32_t v = loadBytes(r + static_cast<intptr_t>(x) * (bitCount / 8), bitCount / 8);
    if (bitCount == 24)
        return RGB(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
    return RGB(static_cast<uint8_t>(maskedChannel(v, redMask)), static_cast<uint8_t>(maskedChannel(v, greenMask)),
               static_cast<uint8_t>(maskedChannel(v, blueMask)));
}

void PixelSurface::setPixel(int32_t x, int32_t y, COLORREF color) {
    uint8_t* r = row(y);
    uint32_t red = color & 0xFF, green = color >> 8 & 0xFF, blue = color >> 16 & 0xFF;
    if (bitCount <= 8) {
        int32_t perByte = 8 / bitCount;
        int32_t shift = 8 - bitCount - (x % perByte) * bitCount;
        uint8_t mask = static_cast<uint8_t>(((1u << bitCount) - 1) << shift);
        uint8_t index = static_cast<uint8_t>(nearestPaletteEntry(palette, color) << shift);
        uint8_t& b = r[x / perByte];
        // Only this pixel's bits change; its neighbours share the byte.
        b = static_cast<uint8_t>((b & ~mask) | (index & mask));
        return;
    }
    // Bits outside the three masks are written as 0, so a standard 32-bit pixel ends up with alpha
    // 0.
    uint32_t v = bitCount == 24 ? red << 16 | green << 8 | blue
                                : toMask(red, redMask) | toMask(green, greenMask) | toMask(blue, blueMask);
    storeBytes(r + static_cast<intptr_t>(x) * (bitCount / 8), bitCount / 8, v);
}

// All checks come before the first write, so a refused description leaves the surface as it was.
// bits is not touched; the caller has to point it at stride x height bytes.
bool surfaceFromInfo(const BITMAPINFO* info, PixelSurface& surface) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int32_t bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (bits == 16 || bits == 32))) return false;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart.
    int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (h.biWidth < 1 || h.biWidth > maxDibSide || height < 1 || height > maxDibSide) return false;
    int64_t stride = dibStride(h.biWidth, bits);
    // Sides within their limits can still multiply past the byte limit: 65535 x 65535 at 32 bits
    // needs about 17 billion bytes.
    if (stride * height > maxDibBytes) return false;
    surface.width = h.biWidth;
    surface.height = static_cast<int32_t>(height);
    surface.bitCount = bits;
    surface.stride = stride;
    surface.bottomUp = h.biHeight > 0;
    surface.palette.clear();
    if (fields) {
        const auto* masks = reinterpret_cast<const uint32_t*>(info->bmiColors);
        surface.redMask = masks[0];
        surface.greenMask = masks[1];
        surface.blueMask = masks[2];
    } else if (bits == 16) {
        surface.redMask = 0x7C00;
        surface.greenMask = 0x03E0;
        surface.blueMask = 0x001F;
    } else if (bits == 32) {
        surface.redMask = 0xFF0000;
        surface.greenMask = 0x00FF00;
        surface.blueMask = 0x0000FF;
    } else if (bits <= 8) {
        // Zero or an oversized count means the full table: 8 bits with biClrUsed 16 copies 16
        // entries, with 0 or 300 it copies 256. That many must follow the header in memory.
        std::size_t entries = h.biClrUsed && h.biClrUsed < (1u << bits) ? h.biClrUsed : 1u << bits;
        surface.palette.assign(info->bmiColors, info->bmiColors + entries);
    }
    return true;
}

RECT DeviceContext::clipBox() {
    RECT box = visibleArea();
    if (clipRect) IntersectRect(&box, &box, &*clipRect);
    if (IsRectEmpty(&box)) box = {0, 0, 0, 0};
    return box;
}

// Looked up by handle each time, so a bitmap no longer in the table gives null instead of a stale
// pointer.
PixelSurface* MemoryContext::surface() {
    auto* bitmap = gdiObjectAs<BitmapObject>(selected);
    return bitmap ? &bitmap->surface : nullptr;
}

RECT MemoryContext::visibleArea() {
    PixelSurface* s = surface();
    return s ? RECT{0, 0, s->width, s->height} : RECT{0, 0, 0, 0};
}

// Monitors left of or above the primary make the corner negative: bounds from -1280 to 0 and from
// 0 to 1920 span -1280 to 1920.
RECT DisplayContext::visibleArea() {
    RECT all{0, 0, 0, 0};
    for (const DisplayInfo& d : driver().displays()) UnionRect(&all, &all, &d.bounds);
    return all;
}

uintptr_t addGdiObject(std::unique_ptr<GdiObject> object) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t handle = t.next;
    t.next += 0x10;
    t.objects.emplace(handle, std::move(object));
    return handle;
}

// The lock ends with the lookup, so the pointer is good only until the handle is removed.
GdiObject* findGdiObject(uintptr_t handle) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second.get();
}

void removeContext(HDC dc, DeviceContext& context) {
    // Must come first: removing the handle destroys the context that font is read from, and the
    // caller's reference with it.
    fontDeselected(context.font);
    removeGdiObject(dc);
}

void removeGdiObject(uintptr_t handle) {
    // Declared before the guard so that it is destroyed after the unlock; the object's destructor
    // then runs without the table's mutex, which is not recursive.
    std::unique_ptr<GdiObject> gone;
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) return;
    gone = std::move(it->second);
    t.objects.erase(it);
}

} // namespace host

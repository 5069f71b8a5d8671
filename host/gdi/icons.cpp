/*
 * Pulls icons out of a file's bytes and paints icons pixel by pixel. Extraction reads the whole
 * file into memory, lets the module reader pick an icon group or takes the bytes as one icon file,
 * and makes handles at the two sizes. Drawing checks its arguments, maps each target pixel inside
 * the clip box back to an icon pixel, and leaves the mixing to drawPixel, which chooses between
 * alpha and masks and between raw bytes and COLORREF access.
 */
#include "host/gdi/icons.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "host/gdi/objects.h"
#include "host/kernel/errors.h"
#include "host/kernel/files.h"
#include "host/winsys/module_resources.h"

namespace host {

namespace {

// Multiplies two values of 0 to 255 as fractions of 255, rounded to the nearest: 200 by 128 gives
// 25727 / 255 = 100. The result never exceeds by, so the two terms blend32 adds stay within 255.
uint8_t scaled(uint32_t value, uint32_t by) {
    return static_cast<uint8_t>((value * by + 127) / 255);
}

// A straight-alpha pixel blended premultiplied over 32-bit target bytes (blue, green, red, alpha).
void blend32(uint8_t* target, uint32_t pixel) {
    const uint32_t a = pixel >> 24;
    const uint8_t source[4] = {scaled(pixel & 0xFF, a), scaled(pixel >> 8 & 0xFF, a), scaled(pixel >> 16 & 0xFF, a),
                               static_cast<uint8_t>(a)};
    for (int c = 0; c < 4; ++c) target[c] = static_cast<uint8_t>(source[c] + scaled(target[c], 255 - a));
}

// The same blend for targets reached through COLORREF, which keeps red in its low byte: the
// channels are swapped into blue, green, red order and back, and the alpha result is dropped.
COLORREF blendColour(COLORREF target, uint32_t pixel) {
    uint8_t bytes[4] = {static_cast<uint8_t>(target >> 16), static_cast<uint8_t>(target >> 8),
                        static_cast<uint8_t>(target), 0};
    blend32(bytes, pixel);
    return RGB(bytes[2], bytes[1], bytes[0]);
}

// 32-bit pixels in the standard channel layout, whose alpha byte the icon may write.
bool standard32(const PixelSurface& s) {
    return s.bitCount == 32 && s.redMask == 0xFF0000 && s.greenMask == 0xFF00 && s.blueMask == 0xFF;
}

// i indexes the icon's pixels row by row from the top. Standard 32-bit targets are written byte by
// byte because setPixel would put 0 into their alpha byte.
void drawPixel(PixelSurface& out, int32_t x, int32_t y, const CursorObject& icon, std::size_t i) {
    const bool masked = !icon.masks.andBits.empty();
    if (standard32(out)) {
        uint8_t* target = out.row(y) + static_cast<intptr_t>(x) * 4;
        if (!masked) return blend32(target, icon.shape.pixels[i]);
        const uint32_t colour = icon.masks.xorColours[i];
        // With the AND bit set, colour 0 keeps the target and white inverts it; with the bit clear
        // the colour replaces it. The loop stops at three channels so that the alpha byte
        // survives.
        for (int c = 0; c < 3; ++c)
            target[c] = static_cast<uint8_t>((icon.masks.andBits[i] ? target[c] : 0) ^ (colour >> (8 * c)));
        return;
    }
    const COLORREF target = out.pixel(x, y);
    if (!masked) return out.setPixel(x, y, blendColour(target, icon.shape.pixels[i]));
    const uint32_t colour = icon.masks.xorColours[i];
    const COLORREF xorColour =
        RGB(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour));
    out.setPixel(x, y, (icon.masks.andBits[i] ? target : 0) ^ xorColour);
}

} // namespace

UINT ExtractIconExW(const char16_t* file, int32_t index, HICON* large, HICON* small, UINT count) {
    std::vector<uint8_t> bytes;
    if (!file || !readWholeFile(file, maxDataModuleBytes, bytes)) return 0;
    ModuleResourceReader* modules = moduleResourceReader();
    // A negative count sends everything below down the icon file path, where the file's bytes are
    // themselves the one icon.
    const int32_t groups = modules ? modules->iconGroupCount(bytes.data(), bytes.size()) : -1;
    if (index == -1 && !large && !small) {
        if (groups >= 0) return static_cast<UINT>(groups);
        const HICON probe = iconFromFileBytes(bytes.data(), bytes.size(), smallIconSize, smallIconSize);
        DestroyIcon(probe);
        return probe ? 1 : 0;
    }
    if (!large && !small) return 0;
    // A negative index names a single group, so count can only lower the result to 0, not raise it
    // above 1.
    const UINT wanted = index < 0 ? std::min<UINT>(count, 1) : count;
    UINT extracted = 0;
    for (UINT n = 0; n < wanted; ++n) {
        std::vector<uint8_t> group;
        const std::vector<uint8_t>* icon = &bytes;
        // Summed in 64 bits, since a high index plus n could overflow 32; a position past
        // INT32_MAX ends the loop.
        const int64_t at = index < 0 ? index : int64_t(index) + n;
        if (groups >= 0) {
            if (at > INT32_MAX || !modules->iconGroup(bytes.data(), bytes.size(), static_cast<int32_t>(at), group))
                break;
            icon = &group;
        } else if (at != 0) {
            break;
        }
        const HICON big = large ? iconFromFileBytes(icon->data(), icon->size(), largeIconSize, largeIconSize) : 0;
        const HICON little = small ? iconFromFileBytes(icon->data(), icon->size(), smallIconSize, smallIconSize) : 0;
        if (large) large[n] = big;
        if (small) small[n] = little;
        // An icon counts when at least one size could be made, and the slot of the other size then
        // holds 0. When both fail, the slots are already 0 and extraction stops there.
        if (!big && !little) break;
        ++extracted;
    }
    return extracted;
}

BOOL DrawIconEx(HDC dc, int32_t x, int32_t y, HICON icon, int32_t width, int32_t height, UINT, HBRUSH flickerFreeBrush,
                UINT flags) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    auto* object = gdiObjectAs<CursorObject>(icon);
    if (!object) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    if (flags != DI_NORMAL) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    const CursorShape& shape = object->shape;
    if (!context || flickerFreeBrush || width < 0 || height < 0 || shape.pixels.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (width == 0) width = shape.width;
    if (height == 0) height = shape.height;
    PixelSurface* out = context->surface();
    // Without a surface there is nothing to paint on, which counts as success.
    if (!out) return TRUE;
    const RECT box = context->clipBox();
    for (int32_t j = 0; j < height; ++j) {
        const int64_t dy = static_cast<int64_t>(y) + j;
        if (dy < box.top || dy >= box.bottom) continue;
        // Rounds down to the source row: 32 rows drawn 16 high take row 10 for j = 5. The clip
        // tests use 64-bit positions, so x or y near the 32-bit limit cannot wrap into the box.
        const int64_t sy = static_cast<int64_t>(j) * shape.height / height;
        for (int32_t i = 0; i < width; ++i) {
            const int64_t dx = static_cast<int64_t>(x) + i;
            if (dx < box.left || dx >= box.right) continue;
            const int64_t sx = static_cast<int64_t>(i) * shape.width / width;
            drawPixel(*out, static_cast<int32_t>(dx), static_cast<int32_t>(dy), *object,
                      static_cast<std::size_t>(sy * shape.width + sx));
        }
    }
    return TRUE;
}

} // namespace host

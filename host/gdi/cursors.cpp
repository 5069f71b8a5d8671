/*
 * Makes, shares and destroys cursor and icon objects, and tracks which cursor is current. Shapes
 * come from bitmaps, from icon file bytes decoded by an installed reader, or from standard cursor
 * ids, which carry a size but no pixels. Load requests for shared objects go through a map keyed
 * by the request, so repeating one gives the same handle. One mutex guards the current cursor, the
 * reader and that map; decoding and driver calls run outside it.
 */
#include "host/gdi/cursors.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/gdi/objects.h"
#include "host/kernel/errors.h"
#include "host/kernel/files.h"
#include "host/kernel/resources.h"
#include "host/winsys/libraries.h"
#include "host/winsys/names.h"

namespace host {

namespace {

// Hold the lock for any access to the other members. The reader is a plain pointer that is not
// freed here, so it must outlive its use.
struct CursorState {
    std::mutex lock;
    HCURSOR current = 0;
    IconFileReader* reader = nullptr;
    // The shared objects by what was asked for.
    std::map<std::u16string, uintptr_t> shared;
};

// Built on first use, which C++ makes thread-safe and independent of the order of static
// initialisation.
CursorState& state() {
    static CursorState s;
    return s;
}

// SM_CXCURSOR and SM_CXICON of the system.
constexpr int32_t systemCursorSize = 32;
// Icon files with their largest pictures stay far below this; nothing larger is read.
constexpr uint32_t maxIconFileBytes = 16u << 20;

constexpr uintptr_t standardCursors[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,        IDC_CROSS,  IDC_UPARROW,
                                         IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,      IDC_SIZENS, IDC_SIZEALL,
                                         IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};

// Tells the ids LoadImageW accepts without an instance from other integer names.
bool isStandardCursor(uintptr_t id) {
    for (uintptr_t c : standardCursors)
        if (c == id) return true;
    return false;
}

uint32_t argbOf(COLORREF colour) {
    // A COLORREF holds red in its low byte, so red and blue change places and alpha becomes
    // opaque: 0x0000FF, pure red, gives 0xFFFF0000.
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// A mask pixel is set where it is white, as a colour mask turns monochrome.
bool maskSet(const PixelSurface& mask, int32_t x, int32_t y) {
    // Positions outside the mask count as clear, so a colour bitmap larger than its mask stays
    // opaque there.
    return x < mask.width && y < mask.height && mask.pixel(x, y) == RGB(255, 255, 255);
}

// 32-bit pixels in the standard channel layout whose alpha bytes are not all zero.
bool hasAlpha(const PixelSurface& s) {
    // Other layouts are turned down because the loop reads the alpha byte at a fixed place, the
    // fourth of each pixel.
    if (s.bitCount != 32 || s.redMask != 0xFF0000 || s.greenMask != 0xFF00 || s.blueMask != 0xFF) return false;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if (s.row(y)[x * 4 + 3]) return true;
    return false;
}

// Without alpha the mask and the colour are kept for drawing, where they apply one after the other.
void colourPixels(CursorObject& object, const PixelSurface& colour, const PixelSurface& mask) {
    CursorShape& shape = object.shape;
    const bool alpha = hasAlpha(colour);
    const std::size_t count = shape.pixels.size();
    // Both mask arrays are sized only here, so a shape with alpha leaves them as they were.
    if (!alpha) object.masks = {std::vector<uint8_t>(count), std::vector<uint32_t>(count)};
    for (int32_t y = 0; y < shape.height; ++y)
        for (int32_t x = 0; x < shape.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * shape.width + x;
            if (alpha) {
                const uint8_t* b = colour.row(y) + x * 4;
                // Bytes lie in the order blue, green, red, alpha: 10 20 30 80 in hex become
                // 0x80302010. The mask plays no part in this case.
                shape.pixels[i] = static_cast<uint32_t>(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0];
                continue;
            }
            const bool andBit = maskSet(mask, x, y);
            object.masks.andBits[i] = andBit;
            // Kept even where the AND bit is set, since drawing then combines this colour with
            // what is on the screen. The alpha byte is cleared so that XOR touches colour channels
            // alone.
            object.masks.xorColours[i] = argbOf(colour.pixel(x, y)) & 0xFFFFFF;
            // The flat picture cannot express that combination, so such pixels become fully
            // transparent in it.
            shape.pixels[i] = andBit ? 0 : argbOf(colour.pixel(x, y));
        }
}

// AND and XOR masks one above the other: AND clear shows the XOR bit as white or black, AND set
// leaves the screen (XOR clear) or inverts it, which the driver shows black.
void monochromePixels(CursorObject& object, const PixelSurface& mask) {
    CursorShape& shape = object.shape;
    const std::size_t count = shape.pixels.size();
    object.masks = {std::vector<uint8_t>(count), std::vector<uint32_t>(count)};
    for (int32_t y = 0; y < shape.height; ++y)
        for (int32_t x = 0; x < shape.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * shape.width + x;
            const bool andBit = maskSet(mask, x, y);
            // The XOR half starts shape.height rows down: in a 32 x 64 mask, row 5 of the shape
            // takes its AND bit from row 5 and its XOR bit from row 37.
            const bool xorBit = maskSet(mask, x, y + shape.height);
            object.masks.andBits[i] = andBit;
            object.masks.xorColours[i] = xorBit ? 0xFFFFFF : 0;
            shape.pixels[i] = andBit ? (xorBit ? 0xFF000000u : 0) : (xorBit ? 0xFFFFFFFFu : 0xFF000000u);
        }
}

uintptr_t addCursor(CursorShape shape, bool shared) {
    auto object = std::make_unique<CursorObject>();
    object->shape = std::move(shape);
    object->shared = shared;
    return addGdiObject(std::move(object));
}

// Shared by DestroyCursor and DestroyIcon, which differ only in the error for a bad handle. Either
// one accepts any CursorObject.
BOOL destroyCursorObject(uintptr_t handle, uint32_t error) {
    auto* cursor = gdiObjectAs<CursorObject>(handle);
    if (!cursor) {
        SetLastError(error);
        return FALSE;
    }
    // Shared objects report success but stay, because the map still gives out their handle.
    if (cursor->shared) return TRUE;
    {
        // The current cursor is forgotten before its object goes, so GetCursor does not go on
        // answering the removed handle. The block ends the lock before the object table is called.
        std::lock_guard guard(state().lock);
        if (state().current == handle) state().current = 0;
    }
    removeGdiObject(handle);
    return TRUE;
}

// A cursor object of the bytes of an icon or cursor file; 0 with the last error set.
uintptr_t decodeCursor(const uint8_t* data, std::size_t size, int32_t width, int32_t height, bool shared) {
    IconFileReader* reader;
    {
        // Only the pointer is read under the lock; decoding may take long and runs without it.
        std::lock_guard guard(state().lock);
        reader = state().reader;
    }
    CursorShape shape;
    if (!reader) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    // The reader's answer is checked as well as its result: code that walks width x height pixels
    // depends on the array having exactly that many.
    if (!reader->decode(data, size, width, height, shape) || shape.width < 1 || shape.height < 1 ||
        shape.pixels.size() != static_cast<std::size_t>(shape.width) * shape.height) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    // A nonzero id marks a standard cursor without pixels, which copyIconShape refuses, so a
    // decoded shape must not carry one.
    shape.standardId = 0;
    return addCursor(std::move(shape), shared);
}

// The shared object made for key, made by make on first use.
template <typename Make> uintptr_t sharedObject(const std::u16string& key, Make make) {
    CursorState& s = state();
    {
        std::lock_guard guard(s.lock);
        auto it = s.shared.find(key);
        if (it != s.shared.end()) return it->second;
    }
    // Runs unlocked because make may reach decodeCursor, which takes the same non-recursive mutex
    // and would deadlock.
    uintptr_t made = make();
    // Failures are not remembered, so the next request tries again.
    if (!made) return 0;
    std::lock_guard guard(s.lock);
    auto [it, added] = s.shared.try_emplace(key, made);
    // Another thread made it meanwhile: its object stands, ours goes.
    if (!added) removeGdiObject(made);
    return it->second;
}

// Type and size are part of the key, so one file asked for at 16 x 16 and at 32 x 32 gives two
// objects. The text is widened character by character, which suits the plain ASCII passed here;
// file names are appended afterwards as UTF-16.
std::u16string requestKey(UINT type, int32_t width, int32_t height, const std::string& what) {
    const std::string text =
        std::to_string(type) + ":" + std::to_string(width) + "x" + std::to_string(height) + ":" + what;
    return std::u16string(text.begin(), text.end());
}

} // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
    auto* mask = info ? gdiObjectAs<BitmapObject>(info->hbmMask) : nullptr;
    auto* colour = info && info->hbmColor ? gdiObjectAs<BitmapObject>(info->hbmColor) : nullptr;
    // A nonzero colour handle must name a bitmap. Without one the mask holds two halves, so it
    // needs at least two rows.
    if (!mask || (info->hbmColor && !colour) || (!colour && mask->surface.height < 2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto object = std::make_unique<CursorObject>();
    CursorShape& shape = object->shape;
    // The colour bitmap decides the size if there is one; otherwise half the mask's height does.
    shape.width = colour ? colour->surface.width : mask->surface.width;
    shape.height = colour ? colour->surface.height : mask->surface.height / 2;
    shape.pixels.assign(static_cast<std::size_t>(shape.width) * shape.height, 0);
    if (colour)
        colourPixels(*object, colour->surface, mask->surface);
    else
        monochromePixels(*object, mask->surface);
    // Icons ignore the given hot spot and use the centre, (16, 16) for 32 x 32.
    shape.hotSpot = info->fIcon ? POINT{shape.width / 2, shape.height / 2}
                                : POINT{static_cast<int32_t>(info->xHotspot), static_cast<int32_t>(info->yHotspot)};
    return addGdiObject(std::move(object));
}

HICON iconFromFileBytes(const uint8_t* data, std::size_t size, int32_t width, int32_t height) {
    return decodeCursor(data, size, width, height, false);
}

BOOL DestroyCursor(HCURSOR cursor) {
    return destroyCursorObject(cursor, ERROR_INVALID_CURSOR_HANDLE);
}

bool copyIconShape(HICON icon, CursorShape& shape) {
    auto* object = gdiObjectAs<CursorObject>(icon);
    // Standard cursors are refused, as they have no pixels to copy.
    if (!object || object->shape.standardId || object->shape.pixels.empty()) return false;
    shape = object->shape;
    return true;
}

BOOL DestroyIcon(HICON icon) {
    return destroyCursorObject(icon, ERROR_INVALID_ICON_HANDLE);
}

uintptr_t LoadImageW(HINSTANCE instance, const char16_t* name, UINT type, int32_t width, int32_t height, UINT flags) {
    if ((type != IMAGE_CURSOR && type != IMAGE_ICON) || !name || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zero asks for the default size, and is replaced before the key is built so that 0 and 32
    // share one object.
    if (width == 0) width = systemCursorSize;
    if (height == 0) height = systemCursorSize;
    const bool shared = flags & LR_SHARED;
    if (flags & LR_LOADFROMFILE) {
        // With LR_LOADFROMFILE the name is read as a path, and an integer id is not a string that
        // could be read.
        if (IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Runs at once for a private object, but for a shared one only if the map has no entry
        // yet.
        auto load = [&] {
            std::vector<uint8_t> bytes;
            return readWholeFile(name, maxIconFileBytes, bytes)
                       ? decodeCursor(bytes.data(), bytes.size(), width, height, shared)
                       : 0;
        };
        return shared ? sharedObject(requestKey(type, width, height, "file:") + name, load) : load();
    }
    const auto id = reinterpret_cast<uintptr_t>(name);
    // Beyond files, this call serves standard cursors alone: no instance, cursor type and a known
    // integer id.
    if (instance || type != IMAGE_CURSOR || !IS_INTRESOURCE(name) || !isStandardCursor(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Records id and size only; pixels stay empty.
    auto make = [&] {
        CursorShape shape;
        shape.standardId = id;
        shape.width = width;
        shape.height = height;
        return addCursor(std::move(shape), shared);
    };
    return shared ? sharedObject(requestKey(type, width, height, std::to_string(id)), make) : make();
}

HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool program = !instance || instance == GetModuleHandleW(nullptr);
    // An integer name without an instance means a standard cursor, always loaded as shared.
    if (IS_INTRESOURCE(name) && !instance) return LoadImageW(0, name, IMAGE_CURSOR, 0, 0, LR_SHARED);
    // What remains must be a string name in the program's own module, given as null or as its
    // handle.
    if (IS_INTRESOURCE(name) || !program) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // This prefix cannot clash with requestKey's keys, which begin with a digit.
    return sharedObject(u"resource:" + foldedName(name), [&]() -> uintptr_t {
        HRSRC resource = FindResourceW(0, name, MAKEINTRESOURCEW(RT_GROUP_CURSOR));
        if (!resource) return 0;
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(0, resource)));
        // Marked shared because the map keeps the handle, so DestroyCursor must leave the object
        // in place.
        return decodeCursor(data, SizeofResource(0, resource), systemCursorSize, systemCursorSize, true);
    });
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto* object = cursor ? gdiObjectAs<CursorObject>(cursor) : nullptr;
    // Zero is valid and means no cursor; a bad handle fails before the current one is changed.
    if (cursor && !object) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return 0;
    }
    HCURSOR previous;
    {
        std::lock_guard guard(state().lock);
        previous = std::exchange(state().current, cursor);
    }
    // Called after the lock is released, and only on a change, so setting the same cursor again
    // costs no driver call. Null tells the driver there is no cursor.
    if (previous != cursor) driver().cursorChanged(object ? &object->shape : nullptr);
    return previous;
}

HCURSOR GetCursor() {
    std::lock_guard guard(state().lock);
    return state().current;
}

// Answers the previous reader, so a caller can put it back. A decode that already fetched the old
// pointer goes on using it.
IconFileReader* setIconFileReader(IconFileReader* reader) {
    std::lock_guard guard(state().lock);
    return std::exchange(state().reader, reader);
}

} // namespace host

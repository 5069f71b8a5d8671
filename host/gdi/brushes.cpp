/*
 * Resolves brush handles to colours and paints rectangles with them. A handle is either a small
 * number standing for a system colour or a table object, which holds a fixed colour or a system
 * colour index; brushColor settles which, and FillRect relies on it before touching the surface.
 */
#include "host/gdi/brushes.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "host/gdi/objects.h"
#include "host/kernel/errors.h"
#include "host/winsys/rectangles.h"
#include "host/winsys/system_metrics.h"

namespace host {

namespace {

// The system colours' indices end before the table's first handle.
constexpr HBRUSH firstBrushHandle = 0x10000;

} // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<BrushObject>();
    // Drops the top byte and keeps the three colour channels.
    brush->color = color & 0xFFFFFF;
    return addGdiObject(std::move(brush));
}

HBRUSH GetSysColorBrush(int32_t index) {
    static std::mutex lock;
    static std::map<int32_t, HBRUSH> shared;
    if (index < 0 || index >= systemColorCount) return 0;
    // Held across lookup and creation, so two threads cannot make separate brushes for one index.
    std::lock_guard guard(lock);
    HBRUSH& brush = shared[index];
    if (!brush) {
        auto object = std::make_unique<BrushObject>();
        object->systemColor = index;
        brush = addGdiObject(std::move(object));
    }
    return brush;
}

bool brushColor(HBRUSH brush, COLORREF& color) {
    // Index plus one keeps 0 free for no brush: handle 6 means system colour 5.
    if (brush > 0 && brush < firstBrushHandle) {
        color = GetSysColor(static_cast<int32_t>(brush) - 1);
        return true;
    }
    auto* object = gdiObjectAs<BrushObject>(brush);
    if (!object) return false;
    // A system colour is looked up at each call, so the brush follows later changes.
    color = object->systemColor >= 0 ? GetSysColor(object->systemColor) : object->color;
    return true;
}

int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    auto* context = gdiObjectAs<DeviceContext>(dc);
    COLORREF color = 0;
    if (!context || !rect || !brushColor(brush, color)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    PixelSurface* out = context->surface();
    if (!out) return 0;
    const RECT box = context->clipBox();
    RECT fill;
    // Nothing inside the clip box still counts as success.
    if (!IntersectRect(&fill, rect, &box)) return 1;
    const POINT o = context->surfaceOffset();
    const int32_t bytes = out->bitCount / 8;
    for (int32_t y = fill.top; y < fill.bottom; ++y) {
        // setPixel encodes the colour for the surface once per row; the other pixels can then be
        // copied.
        out->setPixel(fill.left + o.x, y + o.y, color);
        // Below 8 bits per pixel the division gives 0, and pixels sharing a byte must be set
        // singly.
        if (bytes == 0) {
            for (int32_t x = fill.left + 1; x < fill.right; ++x) out->setPixel(x + o.x, y + o.y, color);
            continue;
        }
        // Whole-byte pixels: the first one's bytes, copied along the row.
        uint8_t* first = out->row(y + o.y) + static_cast<intptr_t>(fill.left + o.x) * bytes;
        for (int32_t x = 1; x < fill.right - fill.left; ++x) std::memcpy(first + x * bytes, first, bytes);
    }
    // Reported without the surface offset, in the coordinates of the clip box.
    context->touched(fill);
    return 1;
}

} // namespace host

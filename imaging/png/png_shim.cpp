/*
 * Builds zeroed bitmaps in memory, tracks which bitmap and palette a context has selected, and
 * matches colours against a palette. createDibSection allocates the bytes, points the rows into
 * them, lays a picture over those rows where the depth has a format, and selects the result. A
 * context holds plain pointers, so selecting transfers no ownership and deleting a selected object
 * does not clear the selection.
 */
#include "imaging/png/png_shim.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "foundation/core/assert.h"
#include "host/gdi/gdi.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

void GdiLikeBitmap::FreeBytes::operator()(uint8_t* p) const {
    std::free(p);
}

// The view lies over rows inside pixels_, so its reference is dropped before the bytes are freed.
void GdiLikeBitmap::teardown() {
    view.reset();
    pixels_.reset();
    GdiLikeObject::teardown();
}

GdiLikeContext* createCompatibleContext() {
    return new GdiLikeContext;
}

GdiLikeBitmap* createDibSection(GdiLikeContext* context, const GdiLikeBitmapInfo& info, uint32_t usage,
                                uint8_t** bits) {
    ZT_ASSERT(usage == 0, "createDibSection: only colour-table usage 0 is supported");
    const int32_t bitCount = info.header.bitCount;
    ZT_ASSERT(bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32,
              "createDibSection: unsupported bit count");
    ZT_ASSERT(info.header.width >= 0, "createDibSection: negative width");
    // Held by a Ref so that a throw further down releases the half-built bitmap; detach at the end
    // hands that reference to the caller.
    Ref<GdiLikeBitmap> bitmap = makeRef<GdiLikeBitmap>();
    bitmap->header = info.header;
    bitmap->firstColor = info.colors[0];
    const int32_t height = info.header.height < 0 ? -info.header.height : info.header.height;
    bitmap->stride = static_cast<int32_t>(host::dibStride(info.header.width, bitCount));
    const std::size_t bytes = std::size_t(bitmap->stride) * height;
    // Asks for at least one byte because calloc may answer null for zero, which an empty bitmap
    // would then report as out of memory.
    bitmap->pixels_.reset(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)));
    if (!bitmap->pixels_) throw std::bad_alloc();
    bitmap->rows.resize(height);
    // With height 3 and stride 8 the rows start at bytes 16, 8 and 0, which is why the view gets a
    // negative stride. A negative height gives the same order.
    for (int32_t y = 0; y < height; ++y)
        bitmap->rows[y] = bitmap->pixels_.get() + std::size_t(height - 1 - y) * bitmap->stride;
    PixelFormat* viewFormat = bitCount == 8    ? channel8Format
                              : bitCount == 24 ? bgr24Format
                              : bitCount == 32 ? bgra32Format
                                               : nullptr;
    // Depths of 1, 2 and 4 bits leave the view null and are reached through rows alone.
    if (viewFormat)
        bitmap->view = RowImage::create({info.header.width, height}, viewFormat, bitmap->rows, -bitmap->stride);
    if (bits) *bits = bitmap->pixels_.get();
    selectGdiLikeObject(context, bitmap.get());
    return bitmap.detach();
}

GdiLikeObject* selectGdiLikeObject(GdiLikeContext* context, GdiLikeObject* object) {
    if (!context) return nullptr;
    // A null object fails both casts, so it answers null and leaves the selections unchanged.
    if (auto* bitmap = dynamic_cast<GdiLikeBitmap*>(object)) return std::exchange(context->selectedBitmap, bitmap);
    if (auto* palette = dynamic_cast<GdiLikePalette*>(object)) return std::exchange(context->selectedPalette, palette);
    return nullptr;
}

void deleteGdiLikeObject(GdiLikeObject* object) {
    RefCountedObject::free(object);
}

void deleteCompatibleContext(GdiLikeContext* context) {
    if (!context) return;
    context->selectedBitmap = nullptr;
    context->selectedPalette = nullptr;
    context->free();
}

GdiLikePalette* createGdiLikePalette(const GdiLikeLogPalette& palette) {
    auto* result = new GdiLikePalette;
    result->version = palette.version;
    result->entries = palette.entries;
    return result;
}

int32_t nearestPaletteIndex(const GdiLikePalette* palette, uint32_t color) {
    if (!palette) return -1;
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    int32_t best = -1;
    int bestDistance = 0;
    for (std::size_t i = 0; i < palette->entries.size(); ++i) {
        const auto& e = palette->entries[i];
        const int d = (e.red - r) * (e.red - r) + (e.green - g) * (e.green - g) + (e.blue - b) * (e.blue - b);
        // The first entry is taken at whatever distance. For red 255, entries (250,0,0) and
        // (255,5,0) both give 25, so index 0 stays.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = d;
        }
    }
    return best;
}

} // namespace zt

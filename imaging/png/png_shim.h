#pragma once
// Stand-ins for the device-context, DIB-section and palette calls through which the PNG
// header chunk prepares its pixel storage, so that the codec needs no window system.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/pictures/row_image.h"

namespace zt {

struct GdiLikeBitmapInfoHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
};

struct GdiLikeRgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

// A bitmap info header followed by its colour table.
struct GdiLikeBitmapInfo {
    GdiLikeBitmapInfoHeader header;
    GdiLikeRgbQuad colors[256];
};

struct GdiLikePaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

struct GdiLikeLogPalette {
    uint16_t version = 0;
    std::vector<GdiLikePaletteEntry> entries;
};

class GdiLikeObject : public RefCountedObject {};

class GdiLikeBitmap;
class GdiLikePalette;

class GdiLikeContext : public GdiLikeObject {
public:
    GdiLikeBitmap* selectedBitmap = nullptr;
    GdiLikePalette* selectedPalette = nullptr;
};

class GdiLikeBitmap : public GdiLikeObject {
public:
    GdiLikeBitmapInfoHeader header;
    GdiLikeRgbQuad firstColor;
    int32_t stride = 0;
    // Row 0 is the last stride-sized block of the pixel bytes: the rows lie bottom-up.
    std::vector<uint8_t*> rows;
    // For 8, 24 and 32 bits: the rows as a picture in channel8, bgr24 or bgra32 format.
    Ref<RowImage> view;
    uint8_t* pixels() const { return pixels_.get(); }

protected:
    void teardown() override;

private:
    friend GdiLikeBitmap* createDibSection(GdiLikeContext*, const GdiLikeBitmapInfo&, uint32_t, uint8_t**);
    struct FreeBytes {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, FreeBytes> pixels_;
};

class GdiLikePalette : public GdiLikeObject {
public:
    uint16_t version = 0;
    std::vector<GdiLikePaletteEntry> entries;
};

GdiLikeContext* createCompatibleContext();
// Zero-filled rows for the header's size and bit count (1, 2, 4, 8, 24 or 32), selected into
// the context; the pixel bytes' start goes to bits. Usage must be 0 (colour-table entries are
// colours). The caller owns the bitmap.
GdiLikeBitmap* createDibSection(GdiLikeContext* context, const GdiLikeBitmapInfo& info, uint32_t usage, uint8_t** bits);
// Selects a bitmap or palette and answers the one of the same kind selected before; null for
// other objects or a null context.
GdiLikeObject* selectGdiLikeObject(GdiLikeContext* context, GdiLikeObject* object);
void deleteGdiLikeObject(GdiLikeObject* object);
// Drops both selections without freeing them, then frees the context.
void deleteCompatibleContext(GdiLikeContext* context);
GdiLikePalette* createGdiLikePalette(const GdiLikeLogPalette& palette);
// The entry nearest to colour (red in the low byte) by the sum of squared differences; the
// first minimum wins; -1 for an empty palette.
int32_t nearestPaletteIndex(const GdiLikePalette* palette, uint32_t color);

} // namespace zt

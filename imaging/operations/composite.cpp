/*
 * Lays straight-alpha pixels over others row by row, replacing the division by the output alpha
 * with a multiplication and a shift. The weights come from a table that the first blend builds and
 * the module stop frees.
 */
#include "imaging/operations/composite.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/core/assert.h"
#include "imaging/pictures/row_image.h"

namespace zt {

namespace {

std::unique_ptr<BlendEntry[]> table;

// Only the pixel size is checked, not the format: the caller must see to it that the colour is
// straight, because blendRow multiplies it by alpha itself.
RowImage* rowImage32(Image* image, const char* what) {
    auto* rows = imageAs<RowImage>(image);
    ZT_ASSERT(rows && rows->bytesPerPixel() == 4, std::string(what) + " of compositing is not a 32-bit row image");
    return rows;
}

} // namespace

const BlendEntry* blendTable() {
    if (!table) {
        auto entries = std::make_unique<BlendEntry[]>(65536);
        for (int32_t d = 0; d < 256; ++d) {
            for (int32_t s = 0; s < 256; ++s) {
                BlendEntry& e = entries[d * 256 + s];
                e.outAlpha = 255 - (255 - d) * (255 - s) / 255;
                e.destWeight = (255 - s) * d / 255;
                // 2^20 / 255 rounds to 4112, and 255 * 255 * 4112 >> 20 gives only 254; 4113 gives
                // 255.
                e.reciprocal = e.outAlpha > 0 ? static_cast<int32_t>(std::rint(1048576.0 / e.outAlpha)) : 0;
                // So that a fully opaque result reaches 255.
                if (e.reciprocal == 4112) e.reciprocal = 4113;
            }
        }
        table = std::move(entries);
    }
    return table.get();
}

void blendRow(uint8_t* dst, const uint8_t* src, int32_t count) {
    const BlendEntry* entries = blendTable();
    for (int32_t i = 0; i < count; ++i, dst += 4, src += 4) {
        uint32_t a = src[3], d = dst[3];
        if (a == 0) continue;
        if (a == 255 || d == 0) {
            std::memcpy(dst, src, 4);
            continue;
        }
        // With both alphas 128 the entry holds outAlpha 192, destWeight 63 and reciprocal 5461, so
        // a source 200 over 0 gives 200 * 128 * 5461 >> 20 = 133.
        const BlendEntry& e = entries[d * 256 + a];
        if (e.outAlpha == 0) continue;
        for (int c = 0; c < 3; ++c)
            dst[c] =
                static_cast<uint8_t>((static_cast<int64_t>(dst[c] * e.destWeight + src[c] * a) * e.reciprocal) >> 20);
        dst[3] = static_cast<uint8_t>(e.outAlpha);
    }
}

bool compositeImageRect(Image* dst, int32_t dstX, int32_t dstY, int32_t width, int32_t height, Image* src, int32_t srcX,
                        int32_t srcY) {
    RowImage* out = rowImage32(dst, "destination");
    RowImage* in = rowImage32(src, "source");
    if (!clipCopyRects(dstX, dstY, width, height, srcX, srcY, out->size(), in->size())) return false;
    for (int32_t i = 0; i < height; ++i)
        blendRow(out->row(dstY + i) + static_cast<intptr_t>(dstX) * 4,
                 in->row(srcY + i) + static_cast<intptr_t>(srcX) * 4, width);
    return true;
}

// Pointers from blendTable are invalid after this; a later blend would build the table again.
void stopCompositeModule() {
    table.reset();
}

} // namespace zt

/*
 * Makes PNG files with libpng and reads them back, to give tests an independent result to compare
 * with. Deterministic pictures are generated in memory as packed PNG rows, written through a
 * callback into a byte vector, and decoded into tightly packed rows of 8-bit pixels, blue first.
 * Both directions hand libpng a pointer to a local object as its I/O state, so that object must
 * live until the struct is destroyed.
 */
#include "tests/imaging/png/libpng_reference.h"

#include <png.h>

#include <cstring>

namespace zt::test {

namespace {

// Samples per pixel for PNG colour types: grey (0) and palette (3) have one, as a palette pixel is
// a single index.
int channelsOf(int colorType) {
    return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

// libpng calls this many times for one file, with pieces of varying length, so each is added at
// the end.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The file being read, with at as the position of the next byte; at never passes size, since
// readBytes checks before it moves on.
struct Input {
    const uint8_t* data;
    std::size_t size, at;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below runs only if all the requested bytes are there.
    if (in->at + length > in->size) png_error(png, "short");
    std::memcpy(out, in->data + in->at, length);
    in->at += length;
}

} // namespace

LibpngPicture makeLibpngPicture(uint32_t width, uint32_t height, int colorType, int depth, bool interlaced) {
    LibpngPicture p{width, height, depth, colorType, interlaced, {}, {}, {}};
    // Bits rounded up to whole bytes, as PNG packs small samples: five 1-bit grey pixels take (5 +
    // 7) / 8 = 1 byte, three RGBA pixels of 16 bits take 192 / 8 = 24.
    const std::size_t rowBytes = (std::size_t(width) * channelsOf(colorType) * depth + 7) / 8;
    // The seed depends on the colour type and depth alone, so the same arguments always give the
    // same picture. The sequence wraps around in 32 bits, which is well defined for unsigned
    // numbers.
    uint32_t noise = 0x2545F491u ^ uint32_t(colorType * 64 + depth);
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row(rowBytes);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // Runs of similar bytes with noise on top, so that every filter gets used.
            row[i] = static_cast<uint8_t>((i * 3 + y * 5) + (noise >> 30));
        }
        p.rows.push_back(std::move(row));
    }
    if (colorType == 3)
        for (int i = 0; i < (1 << depth); ++i)
            p.palette.insert(p.palette.end(), {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * i)});
    return p;
}

std::vector<uint8_t> writeWithLibpng(const LibpngPicture& picture) {
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, appendBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.depth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colors;
    // Writing the bound as i + 2 < size keeps an empty palette from wrapping below zero.
    for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        colors.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
    if (!colors.empty()) png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()), nullptr);
    std::vector<png_bytep> rows;
    // libpng takes pointers to non-const rows; the rows are not copied here, so the picture and
    // this vector have to stay in place until png_write_png is done.
    for (const auto& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::vector<uint8_t> readWithLibpng(const std::vector<uint8_t>& file, bool want32) {
    Input in{file.data(), file.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &in, readBytes);
    png_read_info(png, info);
    // Taken before the transforms are set up, because png_read_update_info changes the reported
    // type to that of the output.
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    // Transparency kept in a separate chunk becomes a real alpha channel, for palette pictures as
    // well as for a single transparent colour.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Adds an opaque fourth byte to pictures without alpha. Those with alpha come out with four
    // bytes per pixel whatever want32 says.
    if (want32 && !alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow all the transform calls and precede png_get_rowbytes, or the stride would be
    // that of the file's rows and not of the converted ones.
    png_read_update_info(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    std::vector<uint8_t> out(stride * height);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = &out[y * stride];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// With want32, two fully transparent pixels count as equal whatever their colour, so {1, 2, 3, 0}
// matches {9, 9, 9, 0}. Any other difference in alpha or colour counts.
bool sameVisiblePixel(const uint8_t* a, const uint8_t* b, bool want32) {
    if (std::memcmp(a, b, want32 ? 4 : 3) == 0) return true;
    return want32 && a[3] == 0 && b[3] == 0;
}

} // namespace zt::test

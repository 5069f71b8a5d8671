#pragma once
// PNG image data: inflating across IDAT chunks, the filters, Adam7 and the stored layout, and
// the reverse for writing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "imaging/png/png_chunks.h"

namespace zt {

struct Adam7Pass {
    uint32_t rowStart, columnStart, rowStep, columnStep;
};
extern const Adam7Pass adam7Passes[7];

// Bytes of a scanline of n pixels without its filter byte.
std::size_t pngRowBytes(uint8_t colorType, uint8_t depth, uint32_t pixels);
// Bytes of one complete pixel, the distance the filters look back (at least 1).
int pngFilterOffset(uint8_t colorType, uint8_t depth);
// Pixels of an Adam7 pass row for a picture of that width.
uint32_t adam7PassWidth(const Adam7Pass& pass, uint32_t width);

// Undoes the filter in place; row and previous hold count bytes after the filter byte.
// An unknown filter type leaves the row as it is.
void unfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* previous, std::size_t count, int offset);
// Fills candidates[t] (count bytes each) for every enabled filter type t but None, copies raw
// into previous, and answers the filter type to write; candidates[0] is not used.
uint8_t choosePngFilter(uint8_t filters, const uint8_t* raw, uint8_t* previous, uint8_t* const candidates[5],
                        std::size_t count, int offset);

// The image data that starts in an IDAT chunk of size bytes whose data the stream stands at,
// inflated in one call, when the run of IDAT chunks is complete and inflates to exactly wanted
// bytes: every row with its filter byte. The stream is left after the run's last chunk. Null,
// the stream back where it was, for anything else (data that ends early or goes on past the
// rows, damaged data, a preset dictionary), which only the streaming reader decodes. Zeroed
// staging memory large enough holds the compressed data meanwhile and is zero again on return.
std::unique_ptr<uint8_t[]> inflatePngImageDataWhole(Stream& stream, uint32_t size, std::size_t wanted,
                                                    std::span<uint8_t> staging = {});
// Decodes the image data that starts in an IDAT chunk of size bytes whose data the stream
// stands at, following into the IDAT chunks right after it.
void decodePngImageData(PngImage& image, Stream& stream, uint32_t size);
// Encodes the header's stored rows as one or more IDAT chunks.
void encodePngImageData(PngImage& image, Stream& stream);

} // namespace zt

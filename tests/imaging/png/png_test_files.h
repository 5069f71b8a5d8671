#pragma once
// PNG files built in the tests: chunks with their CRC (zlib's crc32, independent of the
// codec's own), image data filtered and compressed here, optionally Adam7-interlaced.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/png/png_chunks.h"

namespace zt::test {

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 8;
    uint8_t colorType = 2;
    // Unfiltered scanlines without filter bytes, top-down, in the file's sample layout.
    std::vector<Bytes> rows;
};

// Samples derived from position and channel so that neighbouring pixels differ.
PngPicture makePngPicture(uint32_t width, uint32_t height, uint8_t colorType, uint8_t depth);
// The sample of channel c of pixel x in a raw row (16-bit samples whole).
uint32_t pngSample(const PngPicture& picture, uint32_t x, uint32_t y, int channel);

class PngFileBuilder {
public:
    PngFileBuilder();
    PngFileBuilder& chunk(const std::string& type, const Bytes& data);
    PngFileBuilder& header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace = 0);
    // The filtered, compressed rows in IDAT chunks of at most split bytes; filter is one type
    // for every row, or -1 for types 0 to 4 in turn.
    PngFileBuilder& imageData(const PngPicture& picture, bool interlaced = false, int filter = -1,
                              std::size_t split = 0);
    PngFileBuilder& end();
    // Flips one bit of the CRC of the chunk written last.
    PngFileBuilder& corruptLastCrc();
    Bytes bytes() const { return bytes_; }
    // Offsets at which the chunks written so far begin, the signature's end first.
    const std::vector<std::size_t>& chunkStarts() const { return starts_; }

private:
    Bytes bytes_;
    std::vector<std::size_t> starts_;
};

// A whole picture: header, image data, end.
Bytes pngFile(const PngPicture& picture, bool interlaced = false, int filter = -1, std::size_t split = 0);
// The file with its first run of IDAT chunks written again as chunks of the given data sizes in
// turn (0: an empty chunk), cut at the end of the data; one more chunk takes what they leave.
Bytes withIdatSizes(const Bytes& file, const std::vector<std::size_t>& sizes);
Bytes zlibCompress(const Bytes& data);
Bytes bigEndian32(uint32_t value);
// A memory stream holding bytes, positioned at 0; and what a memory stream holds.
Ref<MemoryStream> memoryStream(const Bytes& bytes);
Bytes streamBytes(MemoryStream& stream);
// A PngImage read from the bytes of a file; raises what reading raises.
std::unique_ptr<PngImage> loadPng(const Bytes& file);

} // namespace zt::test

#pragma once
// GIF files built in the tests, with an LZW encoder of their own (independent of the decoder's
// reader), and raw code packing for hostile image data.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drawing/color/color.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt::test {

struct LzwOptions {
    int minimumCodeSize = 8;
    // A clear code after this many data codes; 0 clears only when the table is full.
    int clearEvery = 0;
    // With false, a full table is kept as it is and codes stay at 12 bits.
    bool clearWhenFull = true;
    int subBlockSize = 255;
    bool endCode = true;
};

// The image data of a frame: the minimum code size byte, the codes in sub-blocks, and the
// zero-length sub-block.
Bytes lzwImageData(const Bytes& indices, const LzwOptions& options = {});

// Codes of the given widths (code, bits), packed least significant bit first into sub-blocks
// after the minimum code size byte; terminated with a zero-length sub-block when asked.
Bytes packedCodes(int minimumCodeSize, const std::vector<std::pair<int, int>>& codes, int subBlockSize = 255,
                  bool terminate = true);

// Codes at the widths a decoder reads them with (growing as its table fills, reset by clear
// codes), packed into sub-blocks after the minimum code size byte and terminated.
Bytes emittedCodes(int minimumCodeSize, const std::vector<int>& codes, int subBlockSize = 255);

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    // Indices in display order, top row first; interlaced frames are reordered when written.
    Bytes indices;
    bool interlaced = false;
    // Written as the frame's local table when not empty; its size is rounded up to a power of two.
    std::vector<Color> localTable;
    LzwOptions lzw;
};

class GifBuilder {
public:
    // Header and, when globalTable is not empty, the global colour table.
    GifBuilder& header(int width, int height, const std::vector<Color>& globalTable = {}, int background = 0,
                       const char* version = "89a");
    // transparentIndex < 0: none.
    GifBuilder& graphicControl(int disposal, int delay, int transparentIndex = -1);
    GifBuilder& loopExtension(int loops);
    GifBuilder& comment(const std::string& text);
    // Descriptor, local table and image data (from the frame's indices, or data when given).
    GifBuilder& image(const GifFrame& frame, const Bytes* data = nullptr);
    GifBuilder& raw(const Bytes& bytes);
    GifBuilder& trailer();
    const Bytes& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    void word(int value);
    void table(const std::vector<Color>& colors);
    Bytes bytes_;
};

// A memory stream holding the bytes, positioned at 0.
Ref<MemoryStream> memoryStreamOf(const Bytes& bytes);

// Colours as a GIF table holds them: red, green, blue, opaque.
std::vector<Color> opaqueColors(std::initializer_list<uint32_t> rgb);

} // namespace zt::test

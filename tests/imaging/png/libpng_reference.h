#pragma once
// libpng as the reference our PNG decoder is compared with: files written by libpng, read back by
// libpng into the pixels our conversion gives (blue, green, red, and alpha for 32 bits; 16-bit
// samples cut to their high byte), and the rule by which two such pictures agree.
#include <cstdint>
#include <vector>

namespace zt::test {

struct LibpngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 8;
    // PNG colour types: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha.
    int colorType = 2;
    bool interlaced = false;
    // Rows in the file's sample layout, top-down (16-bit samples big-endian, as libpng takes them).
    std::vector<std::vector<uint8_t>> rows;
    // Palette entries as red, green, blue; alpha per entry (a tRNS chunk) when not empty.
    std::vector<uint8_t> palette;
    std::vector<uint8_t> paletteAlpha;
};

// Rows of varied samples for any colour type and depth; a palette of 2^depth entries for type 3.
LibpngPicture makeLibpngPicture(uint32_t width, uint32_t height, int colorType, int depth, bool interlaced);
// The file libpng writes for the picture.
std::vector<uint8_t> writeWithLibpng(const LibpngPicture& picture);
// libpng's reading of the file as BGR (want32 false) or BGRA rows, top-down, without padding.
std::vector<uint8_t> readWithLibpng(const std::vector<uint8_t>& file, bool want32);
// Two BGRA pixels agree when they are equal or both fully transparent (whose colour nobody sees).
bool sameVisiblePixel(const uint8_t* a, const uint8_t* b, bool want32);

} // namespace zt::test

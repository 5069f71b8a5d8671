#pragma once
// The fixed values and texts that imaging chooses for itself, kept together.
#include <cstdint>

#include "drawing/drawing_constants.h"

namespace zt::imaging {

// Format strings of the standard formats: the channel written last sits in the lowest bits, lower
// case marks premultiplied colour. The one-channel format uses the alpha letter: such pictures
// serve as masks, and alpha and luminance match each other in conversions.
constexpr const char* grey8Name = "Y8";
constexpr const char* channel8Name = "A8";
constexpr const char* bgr24Name = "R8G8B8";
constexpr const char* bgra32Name = "A8R8G8B8";
constexpr const char* rgba64Name = "A16B16G16R16";
constexpr const char* rgb24Name = "B8G8R8";
constexpr const char* rgba32Name = "A8B8G8R8";
constexpr const char* rgb565Name = "R5G6B5";
constexpr const char* rgb555Name = "X1R5G5B5";
constexpr const char* bgra32PremultipliedName = "A8r8g8b8";
constexpr const char* rgba32PremultipliedName = "A8b8g8r8";

// What a conversion writes into a channel the source does not have, as an 8-bit value: colour
// channels black, alpha and luminance full, padding zero.
constexpr uint8_t missingColourChannel = 0;
constexpr uint8_t missingAlphaChannel = 255;
constexpr uint8_t paddingChannel = 0;

// What premultiplying writes for a fully transparent pixel.
constexpr Color premultipliedTransparent = transparentColor;

} // namespace zt::imaging

namespace zt::imaging {

// A PNG file saved under the JPEG extension: found by its signature and loaded as PNG.
constexpr const char16_t* sniffedExtension = u".jpg";
constexpr uint8_t sniffedSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr const char16_t* sniffedReplacement = u".png";

} // namespace zt::imaging

namespace zt::imaging {

// What alphaFromBrightness gives grey pixels, as blue, green, red: white, so that a grey picture
// becomes a white mask whose alpha is its brightness.
constexpr uint8_t greyBrightnessColour[3] = {255, 255, 255};

} // namespace zt::imaging

namespace zt::imaging {

// The resource section of PE files, by its name or, for sections the linker left in parts, by
// the prefix of their names.
constexpr const char* resourceSectionName = ".rsrc";
constexpr const char* resourceSectionPrefix = ".rsrc$";
// How deep the resource walk goes: the standard tree has 3 levels, anything past this is damage.
constexpr int32_t maxResourceTreeDepth = 8;
// The name PNG entries of icon files are loaded under: its extension picks the PNG loader.
constexpr const char16_t* iconPngEntryName = u"icon.png";

} // namespace zt::imaging

#pragma once
// The specialised pixel loops behind the converters of the standard formats. Each converts
// count >= 1 pixels and touches only the bytes of those pixels on both sides.
#include <cstdint>

namespace zt {

using PixelKernel = void (*)(uint8_t* dest, const uint8_t* source, int32_t count);

// One byte to three equal bytes.
void greyTo24Kernel(uint8_t* dest, const uint8_t* source, int32_t count);
// One byte to a 5-6-5 or 5-5-5 value with the level in every colour channel.
void greyTo565Kernel(uint8_t* dest, const uint8_t* source, int32_t count);
void greyTo555Kernel(uint8_t* dest, const uint8_t* source, int32_t count);
// Three bytes, then alpha 255.
void rgb24To32Kernel(uint8_t* dest, const uint8_t* source, int32_t count);
// The three low bytes of each 4-byte pixel.
void rgb32To24Kernel(uint8_t* dest, const uint8_t* source, int32_t count);
// 16-bit pixels to three bytes, each channel shifted up with zero low bits.
void rgb565To24Kernel(uint8_t* dest, const uint8_t* source, int32_t count);
void rgb555To24Kernel(uint8_t* dest, const uint8_t* source, int32_t count);
// Colour times alpha, shifted right by 8; alpha 0 gives the transparent constant.
void premultiplyKernel(uint8_t* dest, const uint8_t* source, int32_t count);
// Colour times 65280 div alpha, shifted right by 8; alpha 0 and 255 stay as they are.
void unpremultiplyKernel(uint8_t* dest, const uint8_t* source, int32_t count);

} // namespace zt

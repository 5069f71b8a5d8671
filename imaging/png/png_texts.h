#pragma once
// The fixed texts and limits of the PNG codec, in one place.
#include <cstddef>

namespace zt::pngTexts {

inline constexpr const char* invalidSignature = "Not a valid PNG file: bad signature";
inline constexpr const char* missingEnd = "PNG file ends without an IEND chunk";
inline constexpr const char* headerNotFirst = "The first chunk of a PNG file must be IHDR";
inline constexpr const char* unknownCriticalChunk = "PNG file holds an unknown critical chunk";
inline constexpr const char* noImageData = "PNG file holds no image data";
inline constexpr const char* headerTooShort = "PNG header chunk is too short";
inline constexpr const char* sizeTooLarge = "PNG picture is too large";
inline constexpr const char* unknownCompression = "Unknown PNG compression method";
inline constexpr const char* unknownInterlace = "Unknown PNG interlace method";
inline constexpr const char* invalidFormat = "Invalid PNG bit depth and colour type";
inline constexpr const char* invalidChunkSize = "Invalid PNG chunk size";
inline constexpr const char* missingImageData = "PNG image data is incomplete";
inline constexpr const char* headerMissing = "PNG header chunk is missing";
inline constexpr const char* inflateError = "PNG image data cannot be decompressed: ";
inline constexpr const char* notAssignable = "PNG chunk cannot be assigned from a chunk of another type";
inline constexpr const char* paletteIndex = "PNG palette index out of range";
inline constexpr const char* inflateLimit = "decompressed data exceeds its limit";

// An empty compressed text is written as this, since a zTXt chunk needs compressed data.
inline constexpr const char* emptyCompressedText = " ";
// The reader skips embedded ICC profiles: the profile scan pulls them out separately.
inline constexpr char skippedChunkType[4] = {'i', 'C', 'C', 'P'};
// Display gamma of the gAMA correction.
inline constexpr double displayGamma = 2.2;

// Upper bounds of the inflated sizes of a compressed text and of an embedded profile.
inline constexpr std::size_t maxCompressedTextSize = std::size_t(1) << 20;
inline constexpr std::size_t maxProfileSize = std::size_t(16) << 20;

// Files named with this pattern go to the PNG loader and its profile reader.
inline constexpr const char16_t* loaderPattern = u"*.png";

} // namespace zt::pngTexts

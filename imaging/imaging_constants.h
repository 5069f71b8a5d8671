#pragma once
// The fixed values and texts that imaging chooses for itself, kept together: pictures and pixel
// formats first, then loading, colour management and one section per file format.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "drawing/drawing_constants.h"

// ---- Pictures and pixel formats --------------------------------------------------------------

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

// What alphaFromBrightness gives grey pixels, as blue, green, red: white, so that a grey picture
// becomes a white mask whose alpha is its brightness.
constexpr uint8_t greyBrightnessColour[3] = {255, 255, 255};

// ---- Loading ---------------------------------------------------------------------------------

// A PNG file saved under the JPEG extension: found by its signature (pngTexts::signature) and
// loaded as PNG.
constexpr const char16_t* sniffedExtension = u".jpg";
constexpr const char16_t* sniffedReplacement = u".png";

// PNG image data of up to this many inflated bytes (and as much compressed) is inflated in one
// call when complete; larger data is inflated row by row.
constexpr std::size_t pngWholeInflateLimit = std::size_t(256) << 20;

} // namespace zt::imaging

// ---- Setting values --------------------------------------------------------------------------

namespace zt::settingTexts {

// The keywords of keyword flags, for bits 1, 2, 4 and 8: the font style words, so that a style
// value reads the same as the style part of a font text.
inline constexpr const char16_t* const* flagKeywords = fontStyleWords;
inline constexpr int32_t flagKeywordCount = fontStyleWordCount;
inline constexpr uint8_t fieldSeparator = ',';

// The one value equalsFixedText answers true for.
inline constexpr const char16_t* fixedValueText = u"default";

// Lines of two numbers and a text start with this prefix, which the reader skips unread.
inline constexpr std::u16string_view twoIntsLinePrefix = u"PositionText:";
static_assert(twoIntsLinePrefix.size() == 13);
inline constexpr char16_t twoIntsLineSeparator = u':';

// Digits after the point of a float written as a setting value.
inline constexpr int32_t floatValueDecimals = 6;

} // namespace zt::settingTexts

// ---- Colour management -----------------------------------------------------------------------

namespace zt::colorTexts {

// Text found within the first 512 bytes of a profile of the working space (it is the
// description of the common sRGB profiles and of our own).
inline constexpr const char* defaultProfileMarker = "sRGB IEC61966-2.1";
inline constexpr int markerSearchBytes = 512;

// Names of the built-in profiles, and the names a command line selects them by.
inline constexpr const char16_t* profileNames[4] = {u"sRGB", u"Default", u"P3 D65", u"Rec. 2020"};
inline constexpr const char16_t* profileOptionNames[4] = {u"srgb", u"default", u"p3", u"rec2020"};

// Complete chromatic adaptation.
inline constexpr double adaptationState = 1.0;

} // namespace zt::colorTexts

// ---- PNG -------------------------------------------------------------------------------------

namespace zt::pngTexts {

// The eight bytes every PNG file starts with.
inline constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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

// ---- JPEG ------------------------------------------------------------------------------------

namespace zt::jpegTexts {

// libjpeg's message code goes where the placeholder stands, or after the separator when a text
// has no placeholder.
inline constexpr const char* libraryError = "JPEG data cannot be decoded (libjpeg message ##)";
inline constexpr const char* codePlaceholder = "##";
inline constexpr const char* codeSeparator = ": ";

// The profile scan's log lines; the byte position follows each.
inline constexpr const char* markerExpected = "JPEG profile scan: no marker at position ";
inline constexpr const char* fillByte = "JPEG profile scan: fill byte at position ";
inline constexpr const char* unreadableByte = "JPEG profile scan: data ends at position ";

// The identifier that opens every APP2 segment carrying a piece of an ICC profile.
inline constexpr char iccIdentifier[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'};
// Streams larger than this are not scanned for a profile.
inline constexpr int64_t maxProfileScanSize = int64_t(64) << 20;

// libjpeg's own limit on either side of a picture.
inline constexpr int64_t maxSide = 65500;
// The loader decodes with libjpeg's exact settings, not its fast ones.
inline constexpr bool loaderFastDecoding = false;

// Progress of a source's decode: the JPEG percentage times the decoding share, then for 8-bit
// output the expansion to 24 bits from its base over its span; the last report is the final value.
inline constexpr double decodeShare8Bit = 0.008;
inline constexpr double decodeShare24Bit = 0.01;
inline constexpr double expansionBase = 0.8;
inline constexpr double expansionSpan = 0.2;
inline constexpr double finalProgress = 1.0;
// Reports during a decode come at most this often.
inline constexpr int64_t progressIntervalMs = 500;

// Files named with these patterns go to the JPEG loader and its profile reader.
inline constexpr const char16_t* loaderPatterns[4] = {u"*.jpg", u"*.jpeg", u"*.jpe", u"*.jfif"};

} // namespace zt::jpegTexts

// ---- GIF -------------------------------------------------------------------------------------

namespace zt::gifTexts {

// The header's signature and the two versions read.
inline constexpr char signature[3] = {'G', 'I', 'F'};
inline constexpr char version87a[3] = {'8', '7', 'a'};
inline constexpr char version89a[3] = {'8', '9', 'a'};

// The identifier of the application extension that carries the loop count.
inline constexpr char loopExtensionId[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};

// Progress percent = stream position / stream size x this.
inline constexpr int64_t progressScale = 100;

inline constexpr const char* notGifHeader = "GIF frame set up without a GIF header";
inline constexpr const char* codeSizeTooLarge = "GIF minimum code size of 12 or more";
inline constexpr const char* bitBufferOverrun = "GIF bit buffer read past its end";
inline constexpr const char* colorTableFull = "GIF colour table full";
inline constexpr const char* renderTarget = "GIF frame rendered without indices or into a picture too small";

inline constexpr const char16_t* logSelfPrefix = u"GIF: a code table entry is its own prefix";
inline constexpr const char16_t* logSubBlockCut = u"GIF: image data sub-block cut short by the end of the file";
inline constexpr const char16_t* logCodeAfterEnd = u"GIF: image code asked for after the last data sub-block";

// A delay of 0 in a frame's graphic control counts as this many milliseconds.
inline constexpr int32_t zeroDelayMilliseconds = 50;
// Between the frame delays of a strip's timing text.
inline constexpr const char* delaySeparator = ",";
// The loader's registrations: two for the first frame, one for the strip of all frames.
inline constexpr const char16_t* firstFramePattern = u"*.gif";
inline constexpr const char16_t* firstFrameAliasPattern = u"*.giff";
inline constexpr const char16_t* stripPattern = u"*.gifstrip";

} // namespace zt::gifTexts

// ---- BMP -------------------------------------------------------------------------------------

namespace zt::bmpTexts {

// Extensions of BMP files.
inline constexpr const char16_t* bmpPatterns[] = {u"*.bmp", u"*.dib"};

} // namespace zt::bmpTexts

// ---- The program's own picture container -----------------------------------------------------

namespace zt::containerTexts {

// Extensions of the container; the fourth is the one whose 32-bit pictures keep an alpha of 0.
inline constexpr const char16_t* containerPatterns[] = {u"*.zpic", u"*.zpc", u"*.zpx", u".zpt", u"*.zpa"};
inline constexpr int32_t transparentExtensionIndex = 3;
inline constexpr char containerMagic[4] = {'Q', 'O', 'B', 'X'};

// The four required properties of a container header.
inline constexpr const char16_t* titleKey = u"title";
inline constexpr const char16_t* widthKey = u"width";
inline constexpr const char16_t* heightKey = u"height";
inline constexpr const char16_t* versionKey = u"version";

// What a payload that gives no picture shows: opaque mid grey, plainly not picture content.
inline constexpr Color placeholderColor = makeColor(128, 128, 128, 255);

} // namespace zt::containerTexts

// ---- Icon and cursor files, PE resources -----------------------------------------------------

namespace zt::iconTexts {

// The resource section of PE files, by its name or, for sections the linker left in parts, by
// the prefix of their names.
inline constexpr const char* resourceSectionName = ".rsrc";
inline constexpr const char* resourceSectionPrefix = ".rsrc$";
// How deep the resource walk goes: the standard tree has 3 levels, anything past this is damage.
inline constexpr int32_t maxResourceTreeDepth = 8;
// The name PNG entries of icon files are loaded under: its extension picks the PNG loader.
inline constexpr const char16_t* iconPngEntryName = u"icon.png";

} // namespace zt::iconTexts

// ---- Icon service ----------------------------------------------------------------------------

namespace zt {

// Icons are shown at this many pixels on a screen of baseIconDpi, scaled with the screen's DPI.
inline constexpr int32_t defaultIconSize = 16;
inline constexpr int32_t baseIconDpi = 96;

} // namespace zt

namespace zt::iconServiceTexts {

// Files read as icon or cursor files (compared without case); any other file is read as a PE file.
inline constexpr const char16_t* iconFileExtensions[2] = {u".ico", u".cur"};
// A location is a path, then after its last comma the icon: a minus sign and a group name, or
// the ordinal of a group.
inline constexpr char16_t locationSeparator = u',';
inline constexpr char16_t groupNameMark = u'-';
// The group of an executable or library named without an icon: the first id resource compilers give.
inline constexpr const char16_t* defaultGroupName = u"1";
// The system icon library is the one the program ships in its data folder (the Windows folder
// of the path macros); a copy the user keeps in the local application-data folder replaces it.
// The fallback is the shipped library too: an install without it shows no icons rather than
// icons of another library under numbers meant for this one.
inline constexpr const char16_t* primaryLibrary = u"%WINDIR%/zoetrope-icons.dll";
inline constexpr const char16_t* alternativeLibrary = u"%LOCALAPPDATA%/zoetrope/zoetrope-icons.dll";
inline constexpr const char16_t* fallbackLibrary = u"%WINDIR%/zoetrope-icons.dll";

} // namespace zt::iconServiceTexts

#pragma once
// The fixed texts, limits and tuning values of the JPEG loader, in one place.
#include <cstdint>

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

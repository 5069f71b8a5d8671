#pragma once
// The fixed texts and values of the GIF decoder and its loader, in one place.
#include <cstdint>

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
inline constexpr const char* emptyFrame = "GIF frame of width or height 0";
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

#pragma once
// The failures of reading a PNG file, one exception type each with a fixed message.
#include <string>

#include "foundation/core/errors.h"

namespace zt {

class PngError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

#define ZT_PNG_ERROR(Name)                                                                                             \
    class Name : public PngError {                                                                                     \
    public:                                                                                                            \
        Name();                                                                                                        \
    };

ZT_PNG_ERROR(PngInvalidSignature)
ZT_PNG_ERROR(PngMissingEnd)
ZT_PNG_ERROR(PngHeaderNotFirst)
ZT_PNG_ERROR(PngUnknownCriticalChunk)
ZT_PNG_ERROR(PngNoImageData)
ZT_PNG_ERROR(PngHeaderTooShort)
ZT_PNG_ERROR(PngSizeTooLarge)
ZT_PNG_ERROR(PngUnknownCompression)
ZT_PNG_ERROR(PngUnknownInterlace)
ZT_PNG_ERROR(PngInvalidFormat)
ZT_PNG_ERROR(PngInvalidChunkSize)
ZT_PNG_ERROR(PngMissingImageData)
ZT_PNG_ERROR(PngHeaderMissing)

#undef ZT_PNG_ERROR

// zlib's own message follows the fixed text.
class PngInflateError : public PngError {
public:
    explicit PngInflateError(const std::string& zlibMessage);
};

class PngNotAssignable : public PngError {
public:
    PngNotAssignable();
    // The same type, raised when a palette entry outside the palette is asked for.
    static PngNotAssignable paletteIndex();

private:
    explicit PngNotAssignable(std::string message)
        : PngError(std::move(message)) {}
};

} // namespace zt

/*
 * Gives the PNG exceptions their messages, taken from pngTexts and handed to the shared base
 * PngError. Most failures have a class with one fixed text, so a handler can tell them apart by
 * type.
 */
#include "imaging/png/png_errors.h"

#include "imaging/imaging_constants.h"

namespace zt {

PngInvalidSignature::PngInvalidSignature()
    : PngError(pngTexts::invalidSignature) {}
PngMissingEnd::PngMissingEnd()
    : PngError(pngTexts::missingEnd) {}
PngHeaderNotFirst::PngHeaderNotFirst()
    : PngError(pngTexts::headerNotFirst) {}
PngUnknownCriticalChunk::PngUnknownCriticalChunk()
    : PngError(pngTexts::unknownCriticalChunk) {}
PngNoImageData::PngNoImageData()
    : PngError(pngTexts::noImageData) {}
PngHeaderTooShort::PngHeaderTooShort()
    : PngError(pngTexts::headerTooShort) {}
PngSizeTooLarge::PngSizeTooLarge()
    : PngError(pngTexts::sizeTooLarge) {}
PngUnknownCompression::PngUnknownCompression()
    : PngError(pngTexts::unknownCompression) {}
PngUnknownInterlace::PngUnknownInterlace()
    : PngError(pngTexts::unknownInterlace) {}
PngInvalidFormat::PngInvalidFormat()
    : PngError(pngTexts::invalidFormat) {}
PngInvalidChunkSize::PngInvalidChunkSize()
    : PngError(pngTexts::invalidChunkSize) {}
PngMissingImageData::PngMissingImageData()
    : PngError(pngTexts::missingImageData) {}
PngHeaderMissing::PngHeaderMissing()
    : PngError(pngTexts::headerMissing) {}

// Nothing is inserted between prefix and zlib text, so any separator has to be part of the prefix
// constant.
PngInflateError::PngInflateError(const std::string& zlibMessage)
    : PngError(pngTexts::inflateError + zlibMessage) {}

PngNotAssignable::PngNotAssignable()
    : PngError(pngTexts::notAssignable) {}

// Returns the exception without throwing it; the caller must throw. A handler for PngNotAssignable
// also catches this variant, which differs only in its text.
PngNotAssignable PngNotAssignable::paletteIndex() {
    return PngNotAssignable(pngTexts::paletteIndex);
}

} // namespace zt

#pragma once
// Fitted preview pictures: a loaded picture scaled to fit a box, keeping its aspect, rendered
// into a DIB section of its own.
#include <cstdint>

#include "drawing/color/color.h"
#include "foundation/core/ref.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/dib_section.h"
#include "imaging/pictures/image.h"

namespace zt {

// The largest size of the source's aspect within the box, each side rounded to nearest with
// ties to even and kept within the box.
ImageSize fitSize(int32_t sourceWidth, int32_t sourceHeight, int32_t boxWidth, int32_t boxHeight);

// The picture fitted into maxWidth x maxHeight (both at least 1), from the smallest size level
// that still exceeds the box, as a section the caller owns; null without a picture. neverEnlarge
// keeps a picture that is smaller than its fit at its own size. Pictures without alpha, and
// those to be flattened, become 24-bit sections (transparent parts over background); the others
// stay 32-bit, their transparent pixels holding background at alpha 0.
Ref<DibSection> renderImageToDib(ImageHandle* image, int32_t maxWidth, int32_t maxHeight, RgbTriple background,
                                 bool neverEnlarge, bool flatten);

} // namespace zt

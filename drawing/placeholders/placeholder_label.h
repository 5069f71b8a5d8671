#pragma once
// The label of a placeholder picture: a word in grey capitals drawn by the text-block renderer,
// and its composition over the picture.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

// The text drawn in the placeholder's label font, scaled to the label height, grey on
// transparent; null when the text measures no taller than the label's spacing value.
Ref<ImageHandle> renderLabel(const String& text);

// Blends source over destination from (x, y) (negative places count as 0) where the two
// overlap; both are 32-bit pictures with straight alpha.
void overlayPicture(Bitmap* destination, Bitmap* source, int32_t x, int32_t y);

// Where a label of labelSize goes on a picture of pictureSize: centred across (truncated toward
// zero, so a label wider than the picture starts left of it) and a fixed distance above the
// bottom.
PixelPoint labelPosition(PixelPoint pictureSize, PixelPoint labelSize);

// The label of a file name: its extension upper-cased without the dot; empty without one.
String placeholderLabelText(const String& name);

} // namespace zt

#pragma once
// The 2 x 2 box downsampling that builds each mipmap level from the one above.
#include "imaging/pictures/row_image.h"

namespace zt {

// Both set, of one format, bgra32 or premultiplied bgra32. A source exactly twice the destination
// in both sides gives each destination pixel the sum of its 2 x 2 source block shifted right by 2
// per channel (truncating); any other size is resampled.
void downsampleBitmapHalf(RowImage* source, RowImage* destination);

} // namespace zt

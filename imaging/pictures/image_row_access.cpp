/*
 * Takes the size, the depth and a copy of the row pointers from either row-based picture class;
 * the pixels stay the picture's, and other classes leave the record unchanged.
 */
#include "imaging/pictures/image_row_access.h"

#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/row_image.h"

namespace zt {

bool ImageRowAccess::init(Image* image) {
    uint8_t* const* table = nullptr;
    if (auto* rowImage = imageAs<RowImage>(image))
        table = rowImage->rows();
    else if (auto* bitmap = imageAs<Bitmap>(image))
        table = bitmap->rows();
    else
        return false;
    width = image->width();
    height = image->height();
    bitsPerPixel = image->format()->bitsPerPixel();
    rows.assign(table, table + height);
    return true;
}

} // namespace zt

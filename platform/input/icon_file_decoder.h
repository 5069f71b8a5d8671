#pragma once
// The window system's reader of icon and cursor files, over IconFile: the entry that best fits
// the size, as straight-alpha pixels with the cursor's hot spot.
#include "host/gdi/cursors.h"

namespace zt {

class IconFileDecoder : public host::IconFileReader {
public:
    bool decode(const uint8_t* data, std::size_t size, int32_t width, int32_t height,
                host::CursorShape& image) override;
};

} // namespace zt

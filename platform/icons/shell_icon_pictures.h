#pragma once
// Pictures of icon locations: through the icon-file and PE readers first, then through the
// system's icon extraction, whose icons are drawn into pictures with their alpha, or, for icons
// without alpha, with an alpha recovered from a drawing over black and one over white.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "host/winsys/types.h"
#include "imaging/loading/image_loader.h"

namespace zt {

// Null for a size below 1 or when no picture comes; a location without a comma that gives none
// falls back on the default application's icon (executables), the file's first icon
// (libraries), then the default document's. With resample a picture of another size is scaled
// to the asked one in premultiplied 32-bit colour.
Ref<ImageHandle> shellIconPicture(const String& location, bool resample, int32_t width, int32_t height);
// The system's large (32 px) or small (16 px) icon of the location (the index after its last
// comma, else 0); a missing primary library is replaced by the fallback library with its
// numbering. Null for a missing file.
Ref<ImageHandle> extractIconFromLocation(const String& location, bool large);
// The icon drawn into a new 32-bit picture of the size, straight or premultiplied.
Ref<ImageHandle> hiconToPicture(host::HICON icon, int32_t width, int32_t height, bool premultiplied);

} // namespace zt

#pragma once
// The BMP loader: BMP files decoded at once into a picture that an image source hands out.
#include "foundation/streams/stream.h"
#include "imaging/loading/image_source.h"

namespace zt {

// An ImageLoader: the decoded file as a source, or null with the position put back. A 32-bit
// file whose alpha bytes are all 0 comes out opaque.
Ref<ImageSource> loadBmpImage(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);

// Registers the loader with its extensions.
void startBmpLoaderModule();

} // namespace zt

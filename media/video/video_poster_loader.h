#pragma once
// The picture loader that turns a video file into its first frame, so that anywhere the program
// loads a picture, a video gives its poster. Posters are always decoded in software.
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/row_image.h"
#include "media/video/video_stream_info.h"

namespace zt {

// Registers loadVideoPoster for the extension patterns.
void registerVideoLoader(const std::vector<String>& patterns);
// An image loader: the first frame at or after time 0 as a 32-bit picture when its format has
// alpha, else a 24-bit one. Null, with the stream back where it was and still the caller's,
// when FFmpeg is missing, the stream is no video or no frame can be had.
Ref<ImageSource> loadVideoPoster(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);
// Makes the bitmap a picture of the frame's size and depth, keeping one that is already; false
// (and no bitmap) for a frame of no size or one too large to be a picture.
bool ensureBitmapSize(Ref<RowImage>& bitmap, const VideoFrameInfo& frame);

} // namespace zt

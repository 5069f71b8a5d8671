#pragma once
// Decoded frames into the program's pictures and frame surfaces. The formats decoders give most
// (YUV 4:2:0 in either range, NV12, RGBA, BGRA) are copied row by row; every other one goes
// through the caller's FrameScaler, made in its slot on first use and kept there so that its
// swscale context serves frame after frame. Copies write the overlap of frame and target, so a
// frame of another size than its target is never read or written past its end; the scaler does
// not resize, and answers false for such a frame. swscale writes straight into surface planes
// whose rows leave it room; pictures and other planes get the frame through its buffer.
#include <cstdint>

#include "foundation/core/ref.h"
#include "imaging/pictures/row_image.h"
#include "media/core/media_surface.h"
#include "media/ffmpeg/ffmpeg_headers.h"
#include "media/video/frame_scaler.h"

namespace zt {

// Into a picture of 24 (BGR) or 32 (BGRA) bits per pixel and the frame's size.
bool frameToBitmap24(RowImage* image, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& scaler);
bool frameToBitmap32(RowImage* image, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& scaler);
// Into the planes the surface holds; the planes are unlocked again whatever happens.
bool frameToImagePlanes(MediaSurface* surface, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& scaler);

// Whether frames of the format carry alpha (the grey-alpha formats do not count).
bool pixelFormatHasAlpha(int32_t pixelFormat);

// The planes of a surface while it is locked for one frame.
struct SurfacePlanes {
    Ref<RowImage> planes[3];
    int32_t planeCount = 0;
    // The surface's.
    int32_t width = 0;
    int32_t height = 0;
    bool greyMode = false;
};

// The planes of a frame as the copies read them: rows of each plane lineSize apart (negative
// upwards), the luma size, and the chroma planes half of it rounded up.
struct FramePlanes {
    const uint8_t* data[3] = {};
    int32_t lineSize[3] = {};
    int32_t width = 0;
    int32_t height = 0;
    // Levels 0..255 rather than 16..235 (luma) and 16..240 (chroma): mapped while copied, since
    // the surface's planes are always shown as limited range.
    bool fullRange = false;
};

bool copyYuv420Planes(SurfacePlanes& target, const FramePlanes& source);
bool copyNv12Planes(SurfacePlanes& target, const FramePlanes& source);
bool copyBgraRows(SurfacePlanes& target, const FramePlanes& source);
bool copyRgbaAsBgra(SurfacePlanes& target, const FramePlanes& source);
void copyLumaAsGrey565(SurfacePlanes& target, const FramePlanes& source);

// The RGB565 grey of a luma value.
uint16_t greyValue565(uint8_t luma);
// A full-range level as a limited-range one.
uint8_t limitedLuma(uint8_t fullRangeLuma);
uint8_t limitedChroma(uint8_t fullRangeChroma);

} // namespace zt

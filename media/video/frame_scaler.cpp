/*
 * Keeps a swscale context, a set of plane pointers and a size that must agree before a frame is
 * converted. Either setSize comes first and setPlane then names the caller's memory, or allocate
 * does both with a buffer owned here; a later setSize drops that buffer and its planes. scale
 * checks the frame against the size, renews the context when needed and writes through the planes.
 */
#include "media/video/frame_scaler.h"

#include <cstdint>
#include <cstdlib>

#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/media_texts.h"

namespace zt {

bool FrameScaler::canWriteInto(const RowImage& image, int32_t width, int32_t height, int32_t bytesPerElement) {
    // 64-bit arithmetic, so that a wide row cannot overflow; the stride is compared by its
    // absolute value because a bottom-up picture has a negative one.
    const int64_t room = (int64_t(width) + mediaTexts::scalerRowSlack) * bytesPerElement;
    return image.rowStride() != 0 && std::llabs(image.rowStride()) >= room && image.width() >= width &&
           image.height() > height;
}

Ref<FrameScaler> FrameScaler::create(int32_t destinationFormat, int32_t scaleFlags) {
    return Ref<FrameScaler>::adopt(new FrameScaler(destinationFormat, scaleFlags));
}

void FrameScaler::setSize(int32_t width, int32_t height) {
    // With an own buffer even an unchanged size goes this way, since the caller is about to use
    // other planes. Without one, planes from setPlane survive a size change and must be set again
    // by the caller.
    if (ownBuffer_) {
        ffmpegEntryTable.av_free(ownBuffer_);
        ownBuffer_ = nullptr;
        ownBufferSize_ = 0;
        planes_.fill(nullptr);
        strides_.fill(0);
    } else if (width == width_ && height == height_) {
        return;
    }
    width_ = width;
    height_ = height;
    contextSourceFormat_ = -1;
}

void FrameScaler::setPlane(int32_t index, uint8_t* pointer, int32_t stride) {
    planes_[static_cast<std::size_t>(index)] = pointer;
    strides_[static_cast<std::size_t>(index)] = stride;
}

bool FrameScaler::allocate(int32_t width, int32_t height) {
    // Checked first, so that neither the padded width nor height + 1 below can overflow.
    if (width <= 0 || height <= 0 || width > INT32_MAX - mediaTexts::scalerRowSlack || height == INT32_MAX)
        return false;
    if (ownBuffer_ && width == width_ && height == height_) return true;
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    const auto format = static_cast<AVPixelFormat>(destinationFormat_);
    // Room for what swscale writes past each row and past the last; a size FFmpeg refuses
    // answers negative.
    const int32_t paddedWidth = width + mediaTexts::scalerRowSlack;
    const int32_t paddedHeight = height + 1;
    const int32_t alignment = mediaTexts::scalerBufferAlignment;
    const int size = ff.av_image_get_buffer_size(format, paddedWidth, paddedHeight, alignment);
    if (size <= 0) return false;
    if (!ownBuffer_ || ownBufferSize_ < size) {
        // The new buffer is obtained before the old one is freed: a failed allocation leaves the
        // old buffer and planes in place. A smaller size keeps the larger buffer.
        auto* buffer = static_cast<uint8_t*>(ff.av_malloc(static_cast<std::size_t>(size)));
        if (!buffer) return false;
        ff.av_free(ownBuffer_);
        ownBuffer_ = buffer;
        ownBufferSize_ = size;
    }
    planes_.fill(nullptr);
    strides_.fill(0);
    if (ff.av_image_fill_arrays(planes_.data(), strides_.data(), ownBuffer_, format, paddedWidth, paddedHeight,
                                alignment) < 0)
        return false;
    width_ = width;
    height_ = height;
    contextSourceFormat_ = -1;
    return true;
}

bool FrameScaler::scale(const AVFrame* frame, int32_t sourceFormat) {
    if (sourceFormat == -1 || !frame || frame->width != width_ || frame->height != height_) return false;
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    if (sourceFormat != contextSourceFormat_ || width_ != contextWidth_ || height_ != contextHeight_) {
        context_ = ff.sws_getCachedContext(context_, width_, height_, static_cast<AVPixelFormat>(sourceFormat), width_,
                                           height_, static_cast<AVPixelFormat>(destinationFormat_), scaleFlags_,
                                           nullptr, nullptr, nullptr);
        // Noted even when swscale gave no context, so a format it cannot convert is refused at
        // once on later frames instead of being tried again.
        contextSourceFormat_ = sourceFormat;
        contextWidth_ = width_;
        contextHeight_ = height_;
    }
    if (!context_) return false;
    ff.sws_scale(context_, frame->data, frame->linesize, 0, height_, planes_.data(), strides_.data());
    return true;
}

void FrameScaler::teardown() {
    // Size 0 by 0 releases the own buffer, if there is one.
    setSize(0, 0);
    if (context_) ffmpegEntryTable.sws_freeContext(context_);
    context_ = nullptr;
    RefCountedObject::teardown();
}

} // namespace zt

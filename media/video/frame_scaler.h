#pragma once
// FrameScaler: swscale conversion of decoded frames into one destination pixel format at the
// frame's own size, either straight into the planes it is given or into a buffer of its own.
// The swscale context is kept and made again only when the source format or the size changes.
#include <array>
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/pictures/row_image.h"
#include "media/ffmpeg/ffmpeg_headers.h"

namespace zt {

class FrameScaler : public RefCountedObject {
public:
    // Whether swscale may write rows of width elements of that many bytes straight into the
    // picture: its rows evenly spaced with room to spare, and a row after the last.
    static bool canWriteInto(const RowImage& image, int32_t width, int32_t height, int32_t bytesPerElement);

    static Ref<FrameScaler> create(int32_t destinationFormat, int32_t scaleFlags);

    // The destination size; frees the own buffer, whose planes no longer apply.
    void setSize(int32_t width, int32_t height);
    void setPlane(int32_t index, uint8_t* pointer, int32_t stride);
    // Points the planes into the own buffer, grown when it is too small; false for a size that
    // is not positive or too large. Its rows have mediaTexts::scalerRowSlack pixels to spare,
    // and one more row follows the last.
    bool allocate(int32_t width, int32_t height);
    // Converts the frame into the planes. False for format -1, for a frame of another size than
    // the destination's (the context would read past the frame's end) and when swscale has no
    // conversion.
    bool scale(const AVFrame* frame, int32_t sourceFormat);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t destinationFormat() const { return destinationFormat_; }
    uint8_t* plane(int32_t index) const { return planes_[static_cast<std::size_t>(index)]; }
    int32_t stride(int32_t index) const { return strides_[static_cast<std::size_t>(index)]; }
    const SwsContext* context() const { return context_; }

protected:
    void teardown() override;

private:
    FrameScaler(int32_t destinationFormat, int32_t scaleFlags)
        : scaleFlags_(scaleFlags)
        , destinationFormat_(destinationFormat) {}

    uint8_t* ownBuffer_ = nullptr;
    int32_t ownBufferSize_ = 0;
    int32_t scaleFlags_;
    SwsContext* context_ = nullptr;
    // -1: the next scale makes a new context.
    int32_t contextSourceFormat_ = -1;
    int32_t contextWidth_ = 0;
    int32_t contextHeight_ = 0;
    std::array<uint8_t*, 8> planes_{};
    std::array<int32_t, 8> strides_{};
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t destinationFormat_;
};

} // namespace zt

#pragma once
// Decoded frames made by hand: an AVFrame of a format and size over a buffer of the test, rows
// aligned to 32 bytes so that line sizes exceed the widths, and every byte set to a fill value.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/ffmpeg/ffmpeg_entries.h"

namespace zt::test {

class TestFrame {
public:
    TestFrame(AVPixelFormat format, int32_t width, int32_t height, uint8_t fill = 0) {
        const FFmpegEntryTable& ff = ffmpegEntryTable;
        const int size = ff.av_image_get_buffer_size(format, width, height, alignment);
        EXPECT_GT(size, 0);
        // Readers may fetch a little past the last row.
        buffer_.assign(static_cast<std::size_t>(size) + 64, fill);
        frame_ = ff.av_frame_alloc();
        frame_->format = format;
        frame_->width = width;
        frame_->height = height;
        EXPECT_GE(
            ff.av_image_fill_arrays(frame_->data, frame_->linesize, buffer_.data(), format, width, height, alignment),
            0);
    }
    ~TestFrame() { ffmpegEntryTable.av_frame_free(&frame_); }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    AVFrame* get() const { return frame_; }
    uint8_t* row(int32_t plane, int32_t y) const { return frame_->data[plane] + y * frame_->linesize[plane]; }
    // Sets every byte of the plane's rows to the value.
    void fillPlane(int32_t plane, int32_t rows, uint8_t value) const {
        for (int32_t y = 0; y < rows; ++y) std::fill(row(plane, y), row(plane, y) + frame_->linesize[plane], value);
    }

private:
    static constexpr int alignment = 32;
    std::vector<uint8_t> buffer_;
    AVFrame* frame_ = nullptr;
};

} // namespace zt::test

#pragma once
// Pictures for the transformed-rendering tests: every row is an allocation of its own, exactly one
// row long, so that AddressSanitizer reports any read or write past a row's end (rows laid out in
// one block would only run into the next row).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "foundation/core/ref.h"
#include "imaging/pictures/row_image.h"

namespace zt::test {

class SeparateRowsPicture {
public:
    SeparateRowsPicture(int32_t width, int32_t height, PixelFormat* format)
        : rowBytes_(static_cast<std::size_t>(width) * format->bytesPerPixel()) {
        std::vector<uint8_t*> starts;
        for (int32_t y = 0; y < height; ++y) {
            rows_.push_back(std::make_unique<uint8_t[]>(rowBytes_));
            starts.push_back(rows_.back().get());
        }
        image_ = RowImage::create({width, height}, format, std::move(starts), 0);
    }

    RowImage* image() const { return image_.get(); }
    uint8_t* pixel(int32_t x, int32_t y) const { return image_->row(y) + x * image_->bytesPerPixel(); }

    void fill(std::initializer_list<uint8_t> value) {
        for (int32_t y = 0; y < image_->height(); ++y)
            for (int32_t x = 0; x < image_->width(); ++x) std::copy(value.begin(), value.end(), pixel(x, y));
    }
    void fillRandom(std::mt19937& random) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& row : rows_)
            for (std::size_t i = 0; i < rowBytes_; ++i) row[i] = static_cast<uint8_t>(byte(random));
    }
    // Every byte of the picture, rows in order.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        for (const auto& row : rows_) out.insert(out.end(), row.get(), row.get() + rowBytes_);
        return out;
    }
    void copyFrom(const SeparateRowsPicture& other) {
        for (std::size_t y = 0; y < rows_.size(); ++y)
            std::copy(other.rows_[y].get(), other.rows_[y].get() + rowBytes_, rows_[y].get());
    }

private:
    std::size_t rowBytes_;
    std::vector<std::unique_ptr<uint8_t[]>> rows_;
    Ref<RowImage> image_;
};

// Channel c of the picture's bilinear value in double precision at sample position (qu, qv)
// (pixel centres at integers), pairs clamped at the edges as the renderer clamps them. The caller
// knows the nearest pixel to be inside.
inline double referenceBilinear(const SeparateRowsPicture& picture, double qu, double qv, int c) {
    const auto pair = [](double q, int32_t n, int32_t& i0, int32_t& i1, double& f) {
        i0 = static_cast<int32_t>(std::floor(q));
        f = q - i0;
        if (i0 < 0)
            i0 = i1 = 0;
        else if (i0 + 1 < n)
            i1 = i0 + 1;
        else
            i0 = i1 = n - 1;
    };
    int32_t i0, i1, j0, j1;
    double fx, fy;
    pair(qu, picture.image()->width(), i0, i1, fx);
    pair(qv, picture.image()->height(), j0, j1, fy);
    return (1 - fx) * (1 - fy) * picture.pixel(i0, j0)[c] + fx * (1 - fy) * picture.pixel(i1, j0)[c] +
           (1 - fx) * fy * picture.pixel(i0, j1)[c] + fx * fy * picture.pixel(i1, j1)[c];
}

} // namespace zt::test

#pragma once
// A frame surface in memory for the conversion tests: the planes the layout asks for, each of
// its plane size plus optional padding, filled with a sentinel so that a write outside what a
// copy should touch shows. It counts locks, unlocks and commits and refuses a chosen plane.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/core/ref.h"
#include "imaging/pictures/pixel_format.h"
#include "media/core/media_surface.h"

namespace zt::test {

class CpuMediaSurface : public MediaSurface {
public:
    enum class Layout { planar, grey, rgb32 };
    static constexpr uint8_t sentinel = 0xEE;

    // padding: columns and rows past each plane's size, as the GPU surface has. evenRows false
    // gives plane pictures whose row step is unknown (0), so that writers go row by row.
    static Ref<CpuMediaSurface> create(int32_t width, int32_t height, Layout layout, int32_t padding = 0,
                                       bool evenRows = true) {
        return Ref<CpuMediaSurface>::adopt(new CpuMediaSurface(width, height, layout, padding, evenRows));
    }

    Ref<RowImage> lockPlane(PlaneKind kind) override {
        ++locks;
        Plane& p = plane(kind);
        if (refusedLock == kind || p.bytes.empty()) return nullptr;
        std::vector<uint8_t*> rows;
        for (int32_t y = 0; y < p.height; ++y) rows.push_back(p.bytes.data() + static_cast<std::size_t>(y) * p.stride);
        return RowImage::create({p.width, p.height}, p.format, std::move(rows), evenRows_ ? p.stride : 0);
    }
    bool unlockPlane(PlaneKind, RowImage*) override {
        ++unlocks;
        return !refuseUnlock;
    }
    void commit() override { ++commits; }

    // Byte x of row y of a plane (element size 1), or its 16- or 32-bit element.
    uint8_t byteAt(PlaneKind kind, int32_t x, int32_t y) { return plane(kind).row(y)[x]; }
    uint16_t grey565At(int32_t x, int32_t y) {
        return reinterpret_cast<uint16_t*>(plane(PlaneKind::grey565).row(y))[x];
    }
    std::array<uint8_t, 4> bgraAt(int32_t x, int32_t y) {
        const uint8_t* p = plane(PlaneKind::bgra32).row(y) + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
    // Whether every byte of the plane outside the rectangle (0, 0, width, height) in elements
    // still holds the sentinel.
    bool untouchedOutside(PlaneKind kind, int32_t width, int32_t height) {
        Plane& p = plane(kind);
        const int32_t size = p.format->bytesPerPixel();
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width * size; ++x)
                if ((x >= width * size || y >= height) && p.row(y)[x] != sentinel) return false;
        return true;
    }
    bool untouched(PlaneKind kind) { return untouchedOutside(kind, 0, 0); }
    const uint8_t* planeStart(PlaneKind kind) { return plane(kind).bytes.data(); }

    int32_t locks = 0;
    int32_t unlocks = 0;
    int32_t commits = 0;
    std::optional<PlaneKind> refusedLock;
    bool refuseUnlock = false;

private:
    struct Plane {
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;
        PixelFormat* format = nullptr;
        std::vector<uint8_t> bytes;
        uint8_t* row(int32_t y) { return bytes.data() + static_cast<std::size_t>(y) * stride; }
    };

    CpuMediaSurface(int32_t width, int32_t height, Layout layout, int32_t padding, bool evenRows)
        : MediaSurface(width, height)
        , evenRows_(evenRows) {
        setPlaneLayout(layout == Layout::rgb32, layout == Layout::grey);
        auto make = [&](PlaneKind kind, int32_t w, int32_t h, PixelFormat* format) {
            Plane& p = plane(kind);
            p.width = w + padding;
            p.height = h + padding;
            p.format = format;
            p.stride = p.width * format->bytesPerPixel();
            p.bytes.assign(static_cast<std::size_t>(p.stride) * static_cast<std::size_t>(p.height), sentinel);
        };
        switch (layout) {
        case Layout::planar:
            make(PlaneKind::y, width, height, grey8Format);
            make(PlaneKind::u, width / 2, height / 2, grey8Format);
            make(PlaneKind::v, width / 2, height / 2, grey8Format);
            break;
        case Layout::grey:
            make(PlaneKind::grey565, width, height, rgb565Format);
            break;
        case Layout::rgb32:
            make(PlaneKind::bgra32, width, height, bgra32Format);
            break;
        }
    }
    Plane& plane(PlaneKind kind) { return planes_[static_cast<std::size_t>(kind)]; }

    bool evenRows_;
    std::array<Plane, 5> planes_;
};

} // namespace zt::test

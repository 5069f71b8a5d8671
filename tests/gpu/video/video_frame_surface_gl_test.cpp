// Frames of video objects and of an animated picture written into video frame surfaces over the
// GL backend (Mesa's software rasteriser, headless through EGL) and committed, then read back
// from the GPU by drawing each plane's texture one texel to a pixel into the target: the same
// bytes as the same frames written into a surface in memory.
#include "gpu/video/video_frame_surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/streams/resource_stream.h"
#include "gpu/resources/device_texture.h"
#include "gpu/video/video_plane_texture.h"
#include "imaging/pictures/pixel_format.h"
#include "media/animation/animated_image.h"
#include "media/ffmpeg/media_availability.h"
#include "media/video/video_object.h"
#include "tests/gpu/context/gl_context_fixture.h"
#include "tests/imaging/gif/gif_test_files.h"
#include "tests/media/cpu_media_surface.h"

namespace zt {
namespace {

using test::CpuMediaSurface;

// Wide and high enough for the textures of the largest clip's planes (640 x 480 pads to 648 x
// 488 in a 1024 x 512 texture).
constexpr Rect targetRect{0, 0, 1024, 512};

// A clip of the media tests' fixtures, embedded under its file name.
Ref<Stream> openClip(const char16_t* name) {
    Ref<Stream> stream = openResourceStream(name, 10);
    EXPECT_TRUE(stream) << "missing clip";
    return stream;
}

// A plane as the GPU holds it: the locked part of its texture, rows downward.
struct GpuPlane {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    // The grey of a luminance texel.
    uint8_t grey(int32_t x, int32_t y) const { return static_cast<uint8_t>(at(x, y) >> 16); }
};

class GlVideoFrames : public test::GlFrame {
protected:
    GlVideoFrames()
        : GlFrame(targetRect) {}
    void SetUp() override {
        GlFrame::SetUp();
        ASSERT_TRUE(isMediaAvailable());
    }

    // The frame written is in the plane's texture already: the commit took it from the staging
    // texture, before any draw would.
    static void expectCommitted(VideoFrameSurface& surface, PlaneKind kind) {
        VideoPlaneTexture* texture = surface.plane(kind);
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->currentDeviceTexture(), nullptr);
        EXPECT_FALSE(texture->currentDeviceTexture()->dirty) << "plane " << static_cast<int>(kind);
    }

    // The plane's texture drawn with point sampling over transparent black, whole, one texel to a
    // pixel, and the part that the plane's lock covers read back. Texels are opaque or fully
    // transparent, so the blend gives them back as they are.
    GpuPlane planeOnGpu(VideoFrameSurface& surface, PlaneKind kind) {
        GpuPlane plane;
        VideoPlaneTexture* texture = surface.plane(kind);
        EXPECT_NE(texture, nullptr);
        if (!texture) return plane;
        const bool chroma = kind == PlaneKind::u || kind == PlaneKind::v;
        plane.width = chroma ? surface.paddedWidth() / 2 : surface.paddedWidth();
        plane.height = chroma ? surface.paddedHeight() / 2 : surface.paddedHeight();
        const int32_t textureWidth = texture->textureWidth(), textureHeight = texture->textureHeight();
        EXPECT_LE(textureWidth, targetRect.width());
        EXPECT_LE(textureHeight, targetRect.height());
        texture->nearestSampling = true;
        context->clearTarget(0, false);
        context->drawOpacityQuad(texture, flat, {},
                                 {0, 0, static_cast<float>(textureWidth), static_cast<float>(textureHeight)});
        Ref<RowImage> picture = readBack();
        if (!picture) return plane;
        // The plane's lock covers the texture's top rows, where the scene view samples the frame
        // at its own pixel coordinates, so the quad shows it from its first row.
        for (int32_t y = 0; y < plane.height; ++y)
            plane.pixels.insert(plane.pixels.end(), picture->row32(y), picture->row32(y) + plane.width);
        return plane;
    }

    // Every picture byte of the three planes as the surface in memory has them, and the padding
    // repeating the last column and row.
    void expectPlanesAsInMemory(VideoFrameSurface& surface, CpuMediaSurface& memory) {
        for (const PlaneKind kind : {PlaneKind::y, PlaneKind::u, PlaneKind::v}) {
            SCOPED_TRACE(::testing::Message() << "plane " << static_cast<int>(kind));
            const GpuPlane plane = planeOnGpu(surface, kind);
            const bool chroma = kind != PlaneKind::y;
            const int32_t w = chroma ? surface.width() / 2 : surface.width();
            const int32_t h = chroma ? surface.height() / 2 : surface.height();
            ASSERT_GE(plane.width, w);
            ASSERT_GE(plane.height, h);
            int32_t differing = 0;
            for (int32_t y = 0; y < plane.height; ++y)
                for (int32_t x = 0; x < plane.width; ++x) {
                    const uint8_t want = memory.byteAt(kind, std::min(x, w - 1), std::min(y, h - 1));
                    if (plane.grey(x, y) != want && differing++ < 5)
                        ADD_FAILURE() << x << "," << y << ": " << int{plane.grey(x, y)} << " for " << int{want};
                }
            EXPECT_EQ(differing, 0);
        }
    }
};

// A clip's frames, each written into a GPU surface and into one in memory by the same object.
struct Clip {
    const char16_t* name;
    int32_t frames;
    // What the frames are copied or converted from.
    const char* source;
};

TEST_F(GlVideoFrames, VideoFramesReachThePlaneTexturesAsTheyReachMemory) {
    const Clip clips[] = {
        {u"hardware_h264.mp4", 6, "YUV 4:2:0, copied row by row"},
        {u"raw_nv12.nut", 2, "NV12, its chroma split"},
        {u"full_range.mkv", 2, "full-range YUV 4:2:0, mapped to limited range"},
        {u"ten_bit.mp4", 2, "10-bit YUV, scaled straight into the locked planes"},
    };
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.source);
        Ref<MediaObject> video = createVideoObject(openClip(clip.name).detach(), true, clip.name, false, true);
        ASSERT_TRUE(video);
        const MediaInfo& info = video->info();
        Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), info.width, info.height, false);
        ASSERT_NE(surface->plane(PlaneKind::y), nullptr) << "the GL device has no luminance planes";
        auto memory = CpuMediaSurface::create(info.width, info.height, CpuMediaSurface::Layout::planar);
        // In order, then back to the start: a seek.
        std::vector<int32_t> order;
        for (int32_t i = 0; i < clip.frames; ++i) order.push_back(i);
        order.push_back(0);
        for (const int32_t index : order) {
            SCOPED_TRACE(::testing::Message() << "frame " << index);
            ASSERT_TRUE(video->seekToFrame(index));
            ASSERT_TRUE(video->readFramePlanes(surface.get()));
            ASSERT_TRUE(video->readFramePlanes(memory.get()));
            EXPECT_EQ(surface->writeDepth(), 0);
            for (const PlaneKind kind : {PlaneKind::y, PlaneKind::u, PlaneKind::v}) expectCommitted(*surface, kind);
            expectPlanesAsInMemory(*surface, *memory);
        }
    }
}

TEST_F(GlVideoFrames, RgbaFramesReachTheColourTextureAsTheyReachMemory) {
    Ref<MediaObject> video =
        createVideoObject(openClip(u"alpha_png.mov").detach(), true, u"alpha_png.mov", false, true);
    ASSERT_TRUE(video);
    const MediaInfo& info = video->info();
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), info.width, info.height, true);
    auto memory = CpuMediaSurface::create(info.width, info.height, CpuMediaSurface::Layout::rgb32);
    ASSERT_TRUE(video->seekToFrame(1));
    ASSERT_TRUE(video->readFramePlanes(surface.get()));
    ASSERT_TRUE(video->readFramePlanes(memory.get()));
    // The alpha ramp is neither opaque nor clear: over transparent black the colour arrives
    // scaled by its alpha, and so it is compared.
    const GpuPlane plane = planeOnGpu(*surface, PlaneKind::bgra32);
    for (int32_t y = 0; y < info.height; ++y)
        for (int32_t x = 0; x < info.width; ++x) {
            const auto bgra = memory->bgraAt(x, y);
            const uint32_t got = plane.at(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                const int want = bgra[static_cast<std::size_t>(channel)] * bgra[3] / 255;
                EXPECT_NEAR(static_cast<int>(got >> (8 * channel) & 0xFF), want, 1) << x << "," << y;
            }
        }
}

const std::vector<Color> palette = test::opaqueColors({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});

// A frame of the animation at its rectangle, with its disposal and transparent index 3.
void addFrame(test::GifBuilder& gif, int left, int top, int width, int height, int disposal, int seed) {
    test::GifFrame frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    for (int i = 0; i < width * height; ++i) frame.indices.push_back(static_cast<uint8_t>((i * 7 + seed) % 5 % 4));
    frame.lzw.minimumCodeSize = 2;
    gif.graphicControl(disposal, 10, 3).image(frame);
}

TEST_F(GlVideoFrames, AnimationFramesReachTheColourTextureAsTheyReachMemory) {
    // Transparent holes, every disposal, and a frame reaching past the screen's corner.
    test::GifBuilder gif;
    gif.header(37, 23, palette).loopExtension(0);
    addFrame(gif, 0, 0, 37, 23, 1, 0);
    addFrame(gif, 5, 3, 20, 12, 2, 1);
    addFrame(gif, 10, 8, 30, 20, 3, 2);
    addFrame(gif, 2, 2, 8, 8, 0, 3);
    Ref<MediaObject> animation =
        createAnimatedImage(test::memoryStreamOf(gif.trailer().bytes()).detach(), true, u"holes.gif", false, false);
    ASSERT_TRUE(animation);
    const MediaInfo& info = animation->info();
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context.get(), info.width, info.height, true);
    auto memory = CpuMediaSurface::create(info.width, info.height, CpuMediaSurface::Layout::rgb32);
    for (const int32_t index : {0, 1, 2, 3, 1}) {
        SCOPED_TRACE(::testing::Message() << "frame " << index);
        ASSERT_TRUE(animation->seekToFrame(index));
        ASSERT_TRUE(animation->readFramePlanes(surface.get()));
        ASSERT_TRUE(animation->readFramePlanes(memory.get()));
        expectCommitted(*surface, PlaneKind::bgra32);
        const GpuPlane plane = planeOnGpu(*surface, PlaneKind::bgra32);
        int32_t differing = 0, transparent = 0;
        for (int32_t y = 0; y < info.height; ++y)
            for (int32_t x = 0; x < info.width; ++x) {
                const auto bgra = memory->bgraAt(x, y);
                const uint32_t want = static_cast<uint32_t>(bgra[3]) << 24 | static_cast<uint32_t>(bgra[2]) << 16 |
                                      static_cast<uint32_t>(bgra[1]) << 8 | bgra[0];
                transparent += bgra[3] == 0;
                if (plane.at(x, y) != want && differing++ < 5)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << plane.at(x, y) << " for " << want;
            }
        EXPECT_EQ(differing, 0);
        // The transparent index leaves holes in every frame.
        EXPECT_GT(transparent, 0);
    }
}

} // namespace
} // namespace zt

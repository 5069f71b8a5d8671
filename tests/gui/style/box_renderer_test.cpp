/*
 * Checks how a box renderer hands out one entry per size and how it draws boxes. Entries are
 * linked in chains chosen by width plus height, and the links hold no reference: an entry leaves
 * its chain when its last reference goes, and forgets its renderer if that goes first. Rendered
 * pictures are read back pixel by pixel, covering the direct fill of whole-pixel frames,
 * premultiplied translucent boxes and boxes drawn by the shared rasterizer.
 */
#include "gui/style/box_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/raster/shared_rasterizer.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Pixels of a rendered box, read through its handle.
class Rendered {
public:
    // The handle must not be null, which is what render answers when both colours are transparent,
    // because its bitmap is asked for at once.
    explicit Rendered(Ref<ImageHandle> handle)
        : handle_(std::move(handle))
        , picture_(handle_->bitmap()) {}
    PixelFormat* format() const { return picture_->format(); }
    int32_t width() const { return picture_->width(); }
    int32_t height() const { return picture_->height(); }
    // Answers 0xAARRGGBB for either pixel size. 24-bit pixels are stored blue, green, red and have
    // no alpha, so they get alpha 0xFF and compare equal to opaque 32-bit ones. Premultiplied
    // pixels are returned as stored.
    uint32_t at(int32_t x, int32_t y) const {
        if (picture_->bytesPerPixel() == 3) {
            Pixel24 p;
            picture_->readPixels24(&p, 0, 0, x, y, 1);
            return 0xFF000000u | uint32_t(p.bytes[2]) << 16 | uint32_t(p.bytes[1]) << 8 | p.bytes[0];
        }
        uint32_t p = 0;
        picture_->readPixels32(&p, 0, 0, x, y, 1);
        return p;
    }

private:
    // Keeps the picture alive for picture_, and must be declared before it, since picture_ is
    // initialised from this member after the argument has been moved away.
    Ref<ImageHandle> handle_;
    Image* picture_;
};

Ref<BoxRenderer> makeBox(float scale, Color fill, Color border, float borderWidth, float radius) {
    Ref<BoxRenderer> box = BoxRenderer::create(scale);
    box->setFillColor(fill);
    box->setBorderColor(border);
    box->setBorderWidth(borderWidth);
    box->setCornerRadius(radius);
    return box;
}

TEST(BoxRenderer, EntriesPerSizeInChains) {
    Ref<BoxRenderer> box = makeBox(1, 0xFF000000, 0, 0, 0);
    Ref<StyleImage> tall = box->imageForSize(10, 20);
    Ref<StyleImage> wide = box->imageForSize(20, 10);
    EXPECT_EQ(BoxRenderer::chainOf(10, 20), 30);
    EXPECT_NE(tall.get(), wide.get());
    // Both sizes add up to 30 and share a chain, so entries are told apart by their exact size. A
    // new entry goes in at the head.
    EXPECT_EQ(box->chainHead(30), wide.get());
    EXPECT_EQ(wide->chainNext(), tall.get());
    EXPECT_EQ(tall->renderer(), box.get());
    EXPECT_EQ(tall->size().width, 10);
    EXPECT_EQ(tall->size().height, 20);
    EXPECT_EQ(tall->bounds().right, 10);
    EXPECT_EQ(tall->bounds().bottom, 20);
    EXPECT_EQ(tall->image(), nullptr);

    Ref<StyleImage> again = box->imageForSize(10, 20);
    EXPECT_EQ(again.get(), tall.get());
    // The two references are tall and again; the chain adds none of its own.
    EXPECT_EQ(tall->referenceCount(), 2);
    // The sum wraps at 64: 40 + 30 = 70 gives 6, and -1 - 2 = -3 gives 61 instead of a negative
    // index.
    EXPECT_EQ(BoxRenderer::chainOf(40, 30), 6);
    EXPECT_EQ(BoxRenderer::chainOf(-1, -2), 61);
}

TEST(BoxRenderer, EntryUnlinksItselfWhenReleased) {
    Ref<BoxRenderer> box = makeBox(1, 0xFF000000, 0, 0, 0);
    Ref<StyleImage> first = box->imageForSize(10, 20);
    Ref<StyleImage> middle = box->imageForSize(20, 10);
    // All three sizes add up to 30, so the chain runs last, middle, first, and releasing middle
    // has to join its two neighbours.
    Ref<StyleImage> last = box->imageForSize(15, 15);
    middle->setImage(box->render(20, 10));
    ImageHandle* image = middle->image();
    // The extra reference keeps the picture readable after the entry is gone; a count of 1 then
    // means the entry gave up its own.
    image->addRef();
    middle.reset();
    EXPECT_EQ(image->referenceCount(), 1) << "the entry releases its picture";
    image->free();
    EXPECT_EQ(box->chainHead(30), last.get());
    EXPECT_EQ(last->chainNext(), first.get());
    Ref<StyleImage> fresh = box->imageForSize(20, 10);
    EXPECT_EQ(fresh->referenceCount(), 1);
    EXPECT_EQ(box->chainHead(30), fresh.get());
    // The chain is now fresh, last, first. Removing the two behind fresh must leave it with no
    // next entry.
    last.reset();
    first.reset();
    EXPECT_EQ(fresh->chainNext(), nullptr);
}

TEST(BoxRenderer, EntriesOutlivingTheirRendererLetGoOfIt) {
    Ref<BoxRenderer> box = makeBox(1, 0xFF000000, 0, 0, 0);
    Ref<StyleImage> entry = box->imageForSize(4, 4);
    box.reset();
    EXPECT_EQ(entry->renderer(), nullptr);
}

TEST(BoxRenderer, SquareCornersHitByTheirBounds) {
    EXPECT_TRUE(makeBox(1, 0xFF000000, 0, 0, 0)->imageForSize(5, 5)->rectangularHit());
    // The radius is not rounded first: even 0.001 turns off hit testing by bounds.
    EXPECT_FALSE(makeBox(1, 0xFF000000, 0, 0, 0.001f)->imageForSize(5, 5)->rectangularHit());
}

TEST(BoxRenderer, BothColoursTransparentRenderNothing) {
    // Only alpha decides: white and red with alpha 0 draw nothing, while a border alpha of 1 is
    // enough for a picture.
    EXPECT_FALSE(makeBox(1, 0x00FFFFFF, 0x00FF0000, 1, 3)->render(8, 8));
    EXPECT_TRUE(makeBox(1, 0x00FFFFFF, 0x01FF0000, 1, 3)->render(8, 8));
}

// The box as characters: 'b' border colour, 'f' fill colour, '?' anything else.
std::vector<std::string> sketch(const Rendered& r, uint32_t fill, uint32_t border) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < r.height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < r.width(); ++x) row += r.at(x, y) == border ? 'b' : (r.at(x, y) == fill ? 'f' : '?');
        rows.push_back(row);
    }
    return rows;
}

TEST(BoxRenderer, SquareFastPathFramesWholePixels) {
    // Border 1.0 at scale 1.5: a frame of rint(1.5) = 2 pixels, filled straight into 24 bits.
    Rendered r(makeBox(1.5f, 0xFF102030, 0xFFA0B0C0, 1.0f, 0)->render(6, 5));
    EXPECT_EQ(r.format(), bgr24Format);
    // A frame of 2 leaves (6 - 4) x (5 - 4) = 2 x 1 pixels of fill.
    EXPECT_EQ(sketch(r, 0xFF102030, 0xFFA0B0C0),
              (std::vector<std::string>{"bbbbbb", "bbbbbb", "bbffbb", "bbbbbb", "bbbbbb"}));

    // Border 1.5 is not whole: drawn by the rasterizer into a straight bgra32 picture.
    Rendered drawn(makeBox(1.5f, 0xFF102030, 0xFFA0B0C0, 1.5f, 0)->render(6, 5));
    EXPECT_EQ(drawn.format(), bgra32Format);
}

TEST(BoxRenderer, TranslucentSquareIsPremultiplied) {
    // Fill alpha 128 premultiplied (0x80102030 -> 0x80081018), frame of 1 blended over it.
    Rendered r(makeBox(1, 0x80102030, 0x80FFFFFF, 1, 0)->render(3, 3));
    EXPECT_EQ(r.format(), bgra32PremultipliedFormat);
    EXPECT_EQ(r.at(1, 1), 0x80081018u);
    // Alpha 128 + 128 * 127 >> 8 = 191; red 128 + 8 * 127 >> 8 = 131, green 135, blue 139.
    EXPECT_EQ(r.at(0, 0), 0xBF83878Bu);
    // A transparent fill leaves no colour behind its frame.
    Rendered hollow(makeBox(1, 0x00FFFFFF, 0xFF000000, 1, 0)->render(3, 3));
    EXPECT_EQ(hollow.at(1, 1), 0u);
    EXPECT_EQ(hollow.at(2, 2), 0xFF000000u);
}

TEST(BoxRenderer, RasterizedSquareBox) {
    // Border 0.5 at scale 2: a one-pixel ring drawn as a frame path from the edge inward.
    Rendered r(makeBox(2, 0xFF102030, 0xFFA0B0C0, 0.5f, 0)->render(5, 4));
    EXPECT_EQ(sketch(r, 0xFF102030, 0xFFA0B0C0), (std::vector<std::string>{"bbbbb", "bfffb", "bfffb", "bbbbb"}));
    // The rasterizer is shared between renders, so a finished render must not leave its own
    // picture as the target.
    EXPECT_EQ(sharedRasterizer()->target(), nullptr);
}

TEST(BoxRenderer, RoundedBoxRadiusCappedAtHalfTheInnerHeight) {
    // Height 20 with a border of 2: the radius is capped at (20 - 2) / 2 = 9.
    Rendered capped(makeBox(1, 0xFF3060F0, 0xFF000000, 2, 30)->render(40, 20));
    Rendered exact(makeBox(1, 0xFF3060F0, 0xFF000000, 2, 9)->render(40, 20));
    // A radius of 8 must look different, or the match with 9 would prove nothing about where the
    // cap lies.
    Rendered smaller(makeBox(1, 0xFF3060F0, 0xFF000000, 2, 8)->render(40, 20));
    bool differs = false;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            EXPECT_EQ(capped.at(x, y), exact.at(x, y)) << x << ", " << y;
            differs = differs || capped.at(x, y) != smaller.at(x, y);
        }
    EXPECT_TRUE(differs);
    // Corners clear, the middle of each side on the border, the centre filled.
    EXPECT_EQ(capped.at(0, 0), 0u);
    EXPECT_EQ(capped.at(20, 0), 0xFF000000u);
    EXPECT_EQ(capped.at(20, 10), 0xFF3060F0u);
}

} // namespace
} // namespace zt

/*
 * Checks how an image source serves a picture at successive halvings, in the format and class the
 * caller asks for. Small gradients go in through a picture source, level() is called, and the
 * pixels, the returned pointers and a decode count show what was computed and what came from the
 * cache. The count comes out as one for every level from 0 to the deepest one requested, so
 * repeats and conversions add nothing. The later tests cover concurrent callers, the setup hook, a
 * decoder that yields nothing, and the attachment list with its lock.
 */
#include "imaging/loading/image_source.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/imaging/picture_fixtures.h"
#include "tests/imaging/test_sources.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Every channel of pixel (x, y) is 10 x + y.
Ref<WrappedImage> gradient(PixelFormat* format, int32_t w, int32_t h) {
    Ref<WrappedImage> image = createWrappedBitmap(w, h, format);
    // The inner loop runs over bytes, so dividing by the bytes per pixel gives the column: in
    // bgr24, bytes 6 to 8 all belong to pixel 2. Values past 255 wrap in the cast.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w * format->bytesPerPixel(); ++x)
            image->row(y)[x] = static_cast<uint8_t>(10 * (x / format->bytesPerPixel()) + y);
    return image;
}

// A level qualifies only while both its sides exceed the requested ones; level 0 is the answer
// when none does.
TEST(LevelForSize, DeepestLevelStillLarger) {
    struct Case {
        ImageSize full;
        int32_t w, h, level;
    };
    const Case cases[] = {
        {{1000, 1000}, 100, 100, 3},                                       // 125 x 125
        {{1000, 200}, 100, 100, 0},                                        // level 1 is 500 x 100, not taller than 100
        {{1000, 1000}, 2000, 10, 0}, {{1, 1}, 1, 1, 0}, {{5, 3}, 1, 1, 1}, // 3 x 2, then 2 x 1
    };
    for (const Case& c : cases) EXPECT_EQ(levelForSize(c.full, c.w, c.h), c.level) << c.full.width << " " << c.w;
    EXPECT_ASSERTION(levelForSize({10, 10}, 0, 5), "below 1");
}

TEST(ImageSourceLevels, FilteredDownWithClampedEdges) {
    auto source = Ref<test::PictureSource>::adopt(new test::PictureSource(gradient(bgr24Format, 5, 3)));
    // Halved sides round up: 5 x 3 becomes 3 x 2, then 2 x 1.
    Image* one = source->level(1, nullptr, nullptr);
    ASSERT_EQ(one->width(), 3);
    ASSERT_EQ(one->height(), 2);
    auto* rows = imageAs<RowImage>(one);
    ASSERT_TRUE(rows);
    // Columns 3, 4, 4 and rows 1, 2, 2 weighted 1 2 1: (10 x 15 x 4 + 7 x 4) div 16.
    EXPECT_EQ(rows->row(1)[6], 39);
    // Columns 0, 0, 1 and rows 0, 0, 1: (10 x 1 x 4 + 1 x 4) div 16.
    EXPECT_EQ(rows->row(0)[0], 2);
    EXPECT_EQ(source->level(1, nullptr, nullptr), one);
    Image* two = source->level(2, nullptr, nullptr);
    EXPECT_EQ(two->width(), 2);
    EXPECT_EQ(two->height(), 1);
    EXPECT_EQ(source->decodes, 3);
}

TEST(ImageSourceLevels, ConversionsAreCachedAndBitmapsComeFromTheirWrapper) {
    Ref<WrappedImage> full = gradient(bgra32Format, 2, 2);
    auto source = Ref<test::PictureSource>::adopt(new test::PictureSource(full));
    EXPECT_EQ(source->level(0, nullptr, nullptr), full.get());
    EXPECT_EQ(source->level(0, nullptr, &Bitmap::classInfo), full->source());
    Image* converted = source->level(0, rgb24Format, nullptr);
    EXPECT_EQ(converted->format(), rgb24Format);
    EXPECT_EQ(source->level(0, rgb24Format, nullptr), converted);
    Image* half = source->level(1, nullptr, nullptr);
    EXPECT_EQ(half->format(), bgra32Format);
    EXPECT_EQ(source->level(1, bgra32PremultipliedFormat, nullptr)->format(), bgra32PremultipliedFormat);
    EXPECT_EQ(source->decodes, 2);
}

TEST(ImageSourceLevels, MadeOnceUnderTheLockWhateverTheThreads) {
    auto source = Ref<test::PictureSource>::adopt(new test::PictureSource(gradient(bgra32Format, 64, 64)));
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and nothing reallocates
    // under them. The index is captured by value because the loop goes on changing it.
    std::vector<Image*> seen(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = source->level(3, nullptr, nullptr); });
    for (auto& t : threads) t.join();
    for (Image* image : seen) EXPECT_EQ(image, seen[0]);
    EXPECT_EQ(seen[0]->width(), 8);
    EXPECT_EQ(source->decodes, 4);
}

TEST(ImageSourceLevels, SetupHookSeesEveryDirectLevel) {
    // Static because lambdas that convert to plain function pointers cannot capture. The reset
    // keeps the counts right if the test runs again in the same process.
    static int setups, hooks;
    setups = hooks = 0;
    SourceSetup setup{[](void* context, const ImageInfo& info) -> LevelHook {
                          ++setups;
                          EXPECT_EQ(context, &setups);
                          EXPECT_EQ(info.width, 4);
                          return [](ImageSource*, LevelResult& result) {
                              ++hooks;
                              EXPECT_EQ(result.level, 0);
                          };
                      },
                      &setups};
    auto source = Ref<test::PictureSource>::adopt(new test::PictureSource(gradient(bgr24Format, 4, 4), setup));
    source->level(2, nullptr, nullptr);
    EXPECT_EQ(setups, 1);
    // Levels 1 and 2 are made as well, yet the hook runs once, for level 0: levels filtered from
    // another one do not pass through it.
    EXPECT_EQ(hooks, 1);
}

// Announces a 1 x 1 picture but leaves the result untouched when asked to decode.
class SilentSource : public DecodedImageSource {
public:
    SilentSource()
        : DecodedImageSource({u"silent", 1, 1, bgr24Format}, {}) {}

protected:
    void decodeDirect(LevelResult&, int32_t) override {}
};

TEST(ImageSourceLevels, DecoderWithoutLevelZeroIsAnAssertion) {
    auto source = Ref<SilentSource>::adopt(new SilentSource);
    EXPECT_ASSERTION(source->level(0, nullptr, nullptr), "negative level");
    EXPECT_ASSERTION(source->level(-1, nullptr, nullptr), "negative level");
}

TEST(ImageSourceAttachments, ListMadeOnFirstUse) {
    auto source = Ref<SilentSource>::adopt(new SilentSource);
    // The unlock is needed after a null result too.
    EXPECT_EQ(source->lockAttachments(false), nullptr);
    source->unlockAttachments();
    Ref<Bitmap> b = Bitmap::create(1, 1, grey8Format);
    source->attach(b.get());
    EXPECT_EQ(source->findAttachment<Bitmap>(), b.get());
    EXPECT_EQ(source->findAttachment<RowImage>(), nullptr);
    EXPECT_EQ(source->lockAttachments(false)->count(), 1);
    source->unlockAttachments();
    // One reference is held by b, the other by the source, which gives it back when it is
    // destroyed.
    EXPECT_EQ(b->referenceCount(), 2);
    source.reset();
    EXPECT_EQ(b->referenceCount(), 1);
}

} // namespace
} // namespace zt

/*
 * Checks how placeholder sources are shared, drawn and torn down. Loads whose extensions differ
 * only in case get the same live source, and after its last release the next load puts a new
 * source in the same slot. The load helper passes hooks that record new sources and decoded levels
 * in the global counts, which SetUp clears. The race between a last release and a new load is
 * tested twice: in a forced order through the teardown hook, and with two threads.
 */
#include "drawing/placeholders/placeholder_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "drawing/drawing_constants.h"
#include "drawing/placeholders/placeholder_label.h"
#include "foundation/fixed_texts.h"
#include "foundation/streams/stream.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Counts the sources made with it and the levels their decoder delivered directly.
struct Counts {
    int32_t sources = 0;
    std::vector<int32_t> deliveredLevels;
};
Counts counts;

void countLevel(ImageSource*, LevelResult& result) {
    counts.deliveredLevels.push_back(result.level);
}
// Runs when a source is made, not when a live one is shared; the hook it returns then records that
// source's levels.
LevelHook countSource(void*, const ImageInfo&) {
    ++counts.sources;
    return countLevel;
}

class Placeholders : public ::testing::Test {
protected:
    void SetUp() override { counts = {}; }
    // A test that stops before its hook has run would otherwise leave it set for the next one.
    void TearDown() override { setPlaceholderTeardownHook(nullptr); }

    // The loader itself, with the counting setup.
    static Ref<PlaceholderImageSource> load(const String& name) {
        Ref<Stream> stream = StringStream::create("");
        Ref<ImageSource> source = placeholderLoader(stream.get(), name, false, SourceSetup{countSource, nullptr});
        // share takes a reference of its own before source drops its one, so the caller ends up
        // with exactly one. The reference counts checked below rely on this.
        return Ref<PlaceholderImageSource>::share(dynamic_cast<PlaceholderImageSource*>(source.get()));
    }
    static Ref<ImageHandle> basePicture() {
        return loadImageFromFile(String(texts::resourcePrefix) + placeholderPictureName);
    }
};

TEST_F(Placeholders, TheRegistryGivesThemForTheirExtensionsOnly) {
    Ref<Stream> stream = StringStream::create("not a picture");
    Ref<ImageHandle> sound = loadImage(stream.get(), u"music/song.flac");
    ASSERT_TRUE(sound);
    EXPECT_TRUE(dynamic_cast<PlaceholderImageSource*>(sound->source()));
    EXPECT_EQ(sound->info().name, u"music/song.flac");
    EXPECT_EQ(sound->info().width, placeholderSide);
    EXPECT_EQ(sound->info().height, placeholderSide);
    EXPECT_EQ(sound->info().format, bgra32Format);
    // The extension is enough to choose a placeholder, and the stream is left at its start.
    EXPECT_EQ(stream->position(), 0);
    EXPECT_FALSE(loadImage(stream.get(), u"picture.gif"));
}

TEST_F(Placeholders, ExtensionsDifferingInCaseShareOneSourceLabelledInCapitals) {
    Ref<PlaceholderImageSource> lower = load(u"a.wav");
    Ref<PlaceholderImageSource> upper = load(u"B.WaV");
    EXPECT_EQ(lower.get(), upper.get());
    EXPECT_EQ(counts.sources, 1);
    // One reference each for lower and upper: the slot holds none, or the source could not die
    // with its last handle.
    EXPECT_EQ(lower->referenceCount(), 2);
    EXPECT_NE(load(u"c.mp3").get(), lower.get());

    // Level 0 is the built-in picture with renderLabel's "WAV" laid over it.
    Ref<ImageHandle> base = basePicture();
    ASSERT_TRUE(base);
    Ref<Bitmap> expected = Bitmap::create(placeholderSide, placeholderSide, bgra32Format);
    expected->copyImage(base->bitmap());
    Ref<ImageHandle> label = renderLabel(u"WAV");
    ASSERT_TRUE(label);
    auto* labelPicture = imageAs<Bitmap>(label->source()->level(0, bgra32Format, &Bitmap::classInfo));
    const PixelPoint at =
        labelPosition({placeholderSide, placeholderSide}, {labelPicture->width(), labelPicture->height()});
    overlayPicture(expected.get(), labelPicture, at.x, at.y);
    const Bytes drawn = test::pictureBytes(upper->level(0, bgra32Format, nullptr));
    EXPECT_EQ(drawn, test::pictureBytes(expected.get()));
    // If overlayPicture drew nothing, the comparison above would still hold; this one would fail.
    EXPECT_NE(drawn, test::pictureBytes(base->bitmap()));
}

TEST_F(Placeholders, ANameWithoutAnExtensionKeepsThePictureWithoutALabel) {
    // The only dot is in the folder's name, so the extension is empty and no label is laid over
    // the picture.
    Ref<PlaceholderImageSource> source = load(u"folder.d/README");
    Ref<ImageHandle> base = basePicture();
    ASSERT_TRUE(base);
    Ref<Bitmap> expected = Bitmap::create(placeholderSide, placeholderSide, bgra32Format);
    expected->copyImage(base->bitmap());
    EXPECT_EQ(test::pictureBytes(source->level(0, bgra32Format, nullptr)), test::pictureBytes(expected.get()));
}

TEST_F(Placeholders, AfterTheLastHandleTheNextLoadMakesANewSourceInTheSameSlot) {
    Ref<PlaceholderImageSource> first = load(u"x.ogg");
    // Read before the reset, which gives up the only reference.
    const int32_t slot = first->slot();
    first.reset();
    Ref<PlaceholderImageSource> second = load(u"y.OGG");
    EXPECT_EQ(counts.sources, 2);
    EXPECT_EQ(second->slot(), slot);
    EXPECT_EQ(second->info().name, u"y.OGG");
}

TEST_F(Placeholders, LevelZeroIsDrawnOnceAndLevelOneIsItsFilteredHalf) {
    Ref<PlaceholderImageSource> source = load(u"z.m4a");
    Image* full = source->level(0, nullptr, nullptr);
    // With no format or class asked for, level 0 comes wrapped; asking for a Bitmap gives the very
    // object inside the wrapper.
    EXPECT_TRUE(imageAs<WrappedImage>(full));
    EXPECT_EQ(source->level(0, bgra32Format, &Bitmap::classInfo), imageAs<WrappedImage>(full)->source());
    source->level(0, bgr24Format, nullptr);
    Image* half = source->level(1, bgra32PremultipliedFormat, &RowImage::classInfo);
    source->level(2, nullptr, nullptr);
    // The request for another format and those for levels 1 and 2 are served from the level 0
    // already drawn.
    EXPECT_EQ(counts.deliveredLevels, std::vector<int32_t>{0});

    ASSERT_EQ(half->width(), placeholderSide / 2);
    ASSERT_EQ(half->height(), placeholderSide / 2);
    // Converted to premultiplied first and halved after: filtering straight colours would let
    // those of clear pixels bleed into the edges.
    Ref<RowImage> premultiplied = createRowImageOfSize(full->size(), bgra32PremultipliedFormat);
    premultiplied->copyImage(full);
    Ref<RowImage> filtered = createRowImage(placeholderSide / 2, placeholderSide / 2, bgra32PremultipliedFormat);
    downsampleLevel(filtered.get(), premultiplied.get());
    EXPECT_EQ(test::pictureBytes(half), test::pictureBytes(filtered.get()));
}

// The dying source's teardown has not got the lock yet when a load of its extension comes: the
// load makes a new source, and the teardown leaves the slot to it.
PlaceholderImageSource* dying = nullptr;
// Carries one reference out of the hook, which the test must release.
PlaceholderImageSource* madeWhileDying = nullptr;
void loadWhileDying(PlaceholderImageSource* source) {
    // Cleared first, so that releasing the new source later does not run this again.
    setPlaceholderTeardownHook(nullptr);
    dying = source;
    EXPECT_EQ(source->referenceCount(), 0);
    Ref<ImageSource> fresh = placeholderLoader(nullptr, u"late.wma", false, SourceSetup{countSource, nullptr});
    madeWhileDying = dynamic_cast<PlaceholderImageSource*>(fresh.detach());
}

TEST_F(Placeholders, ALoadDuringTheLastReleaseGetsANewSourceThatKeepsTheSlot) {
    Ref<PlaceholderImageSource> source = load(u"early.wma");
    const int32_t slot = source->slot();
    // Kept for comparing addresses only, as the reset destroys the object. The hook makes the new
    // source while the old one still exists, so the two addresses must differ.
    PlaceholderImageSource* old = source.get();
    setPlaceholderTeardownHook(loadWhileDying);
    source.reset();
    ASSERT_EQ(dying, old);
    ASSERT_TRUE(madeWhileDying);
    EXPECT_NE(madeWhileDying, old);
    EXPECT_EQ(madeWhileDying->slot(), slot);
    EXPECT_EQ(counts.sources, 2);

    // The slot still holds the new source: the next load shares it.
    Ref<PlaceholderImageSource> again = load(u"again.WMA");
    EXPECT_EQ(again.get(), madeWhileDying);
    EXPECT_EQ(counts.sources, 2);
    RefCountedObject::free(madeWhileDying);
}

TEST_F(Placeholders, LoadsAndReleasesOfOneExtensionFromTwoThreads) {
    constexpr int rounds = 1000;
    std::atomic<int32_t> wrong{0};
    // Each handle dies at the end of its round, so one thread's last release can meet the other's
    // load. The counting setup is not passed here, since Counts has no lock; failures go to an
    // atomic counter.
    auto work = [&] {
        for (int i = 0; i < rounds; ++i) {
            Ref<Stream> stream = StringStream::create("");
            Ref<ImageHandle> handle = loadImage(stream.get(), u"shared.mp3");
            auto* source = handle ? dynamic_cast<PlaceholderImageSource*>(handle->source()) : nullptr;
            // A count below 1 would mean that the load handed out a source already being torn
            // down.
            if (!source || source->referenceCount() < 1 || source->info().width != placeholderSide) ++wrong;
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace zt

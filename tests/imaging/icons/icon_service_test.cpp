/*
 * Exercises the icon loading functions that sit in front of a replaceable, process-wide
 * IconService. A RecordingService takes the place of the real one, notes each location and size it
 * is asked for, and answers with a plain square of a fixed side. Tests can thus tell what size was
 * requested from what was done to the picture afterwards. The last test uses the base service
 * itself, to check its empty answers and which of its questions are passed on to others.
 */
#include "imaging/icons/icon_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/imaging_constants.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/bitmap.h"

namespace zt {
namespace {

struct Request {
    String location;
    int32_t width;
    int32_t height;
};

// Answers every location with a picture of one size and colour, and records what was asked.
class RecordingService : public IconService {
public:
    // A side of 0 stands for a service that finds no picture. The requests live in the fixture, so
    // they outlast a change of service.
    RecordingService(int32_t side, std::vector<Request>& requests)
        : side_(side)
        , requests_(requests) {}

    // The asked size is only recorded. The picture is always side_ x side_, so another size in a
    // result means that the caller resampled it.
    Ref<ImageHandle> iconPicture(const String& location, int32_t width, int32_t height) override {
        requests_.push_back({location, width, height});
        if (side_ == 0) return nullptr;
        Ref<Bitmap> bitmap = Bitmap::create(side_, side_, bgra32Format);
        fillBitmapRect(bitmap.get(), {0, 0, side_, side_}, makeColor(200, 100, 50, 255));
        return handleFromImage(bitmap.get(), true, location);
    }
    String fileIconLocation(const String& path) override { return u"file:" + path; }
    bool folderIconAndName(const String& folder, String& location, String& displayName) override {
        location = u"folder:" + folder;
        displayName = u"name";
        return true;
    }

private:
    int32_t side_;
    std::vector<Request>& requests_;
};

int32_t screenAt144() {
    return 144;
}

class IconServiceTest : public ::testing::Test {
protected:
    void use(int32_t side) { setIconService(new RecordingService(side, requests_)); }
    // Service and screen dpi are global and would leak into later tests. The service also refers
    // to requests_, so it is replaced before the fixture's members are destroyed.
    void TearDown() override {
        setIconService(nullptr);
        iconScreenDpi = baseIconScreenDpi;
    }

    std::vector<Request> requests_;
};

TEST_F(IconServiceTest, AMissingSizeIsTheDefaultSizeAtTheScreensDpi) {
    use(16);
    ASSERT_TRUE(loadIcon(u"a,1", false, 0, 0));
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].width, defaultIconSize);
    EXPECT_EQ(requests_[0].height, defaultIconSize);

    // 144 dpi is one and a half times the base, hence the factor 3 / 2. The width of -1 counts as
    // missing, just like 0.
    iconScreenDpi = screenAt144;
    loadIcon(u"a,1", false, -1, 0);
    EXPECT_EQ(requests_[1].width, defaultIconSize * 3 / 2);
    EXPECT_EQ(requests_[1].height, defaultIconSize * 3 / 2);
    // A given width stands; the missing height follows it.
    loadIcon(u"a,1", false, 40, 0);
    EXPECT_EQ(requests_[2].width, 40);
    EXPECT_EQ(requests_[2].height, 40);
    // An empty location asks nothing.
    EXPECT_FALSE(loadIcon({}, true, 16, 16));
    // Still the three requests made above: the empty location was turned away before the service
    // was asked.
    EXPECT_EQ(requests_.size(), 3u);
}

TEST_F(IconServiceTest, ResamplingScalesAPictureOfAnotherSize) {
    use(32);
    Ref<ImageHandle> kept = loadIcon(u"x", false, 16, 16);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bitmap()->width(), 32);

    // The two sides are scaled independently: the square 32 x 32 becomes 16 x 24 without keeping
    // its proportions.
    Ref<ImageHandle> scaled = loadIcon(u"x", true, 16, 24);
    ASSERT_TRUE(scaled);
    Image* image = scaled->bitmap();
    EXPECT_EQ(image->width(), 16);
    EXPECT_EQ(image->height(), 24);
    EXPECT_EQ(image->format(), bgra32Format);
    // The first and the last row, where blending with something outside the picture would show.
    // The colour 200, 100, 50 is C8, 64, 32 in hex and must come through unchanged.
    for (int32_t y : {0, 23}) {
        uint32_t row[16];
        image->readPixels32(row, 15, 0, 0, y, 16);
        for (uint32_t p : row) EXPECT_EQ(p, 0xFFC86432u);
    }
}

TEST_F(IconServiceTest, APictureOfTheAskedSizeIsGivenAsItCame) {
    use(16);
    Ref<ImageHandle> picture = loadIcon(u"x", true, 16, 16);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap()->format(), bgra32Format);
    // The name is the location the service gave its handle.
    EXPECT_EQ(picture->info().name, u"x");
}

TEST_F(IconServiceTest, AnIconRefTakesTheAskedSizeOrThePicturesOwn) {
    use(32);
    IconRef asked = makeIconRef(u"x", 20, 24);
    ASSERT_TRUE(asked.picture);
    // Not resampled.
    EXPECT_EQ(asked.picture->bitmap()->width(), 32);
    EXPECT_EQ(asked.width, 20);
    EXPECT_EQ(asked.height, 24);
    IconRef own = makeIconRef(u"x", 0, -1);
    EXPECT_EQ(own.width, 32);
    EXPECT_EQ(own.height, 32);

    // Without a picture the asked 20 x 24 is dropped as well, and both sides are 0.
    use(0);
    IconRef none = makeIconRef(u"x", 20, 24);
    EXPECT_FALSE(none.picture);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
}

TEST_F(IconServiceTest, TheBaseServiceAnswersEmptyAndChainsItsQuestions) {
    // Setting null does not leave the program without a service: iconService() then gives a plain
    // one, the same on each call.
    setIconService(nullptr);
    IconService* plain = iconService();
    ASSERT_TRUE(plain);
    EXPECT_EQ(iconService(), plain);
    EXPECT_EQ(plain->standardIconLocation(1), u"");
    EXPECT_EQ(plain->fileTypeIconLocation(u".txt"), u"");
    // Filled beforehand to show that both outputs are cleared even when the answer is false.
    String location = u"old", name = u"old";
    EXPECT_FALSE(plain->folderIconAndName(u"/f", location, name));
    EXPECT_EQ(location, u"");
    EXPECT_EQ(name, u"");
    EXPECT_FALSE(plain->iconPicture(u"x", 16, 16));

    use(16);
    IconService* recording = iconService();
    // RecordingService does not override this question. The base class passes the extension on to
    // fileIconLocation as if it were a path, and likewise answers folderIconLocation through
    // folderIconAndName, leaving out the name.
    EXPECT_EQ(recording->fileTypeIconLocation(u".txt"), u"file:.txt");
    EXPECT_TRUE(recording->folderIconLocation(u"/f", location));
    EXPECT_EQ(location, u"folder:/f");
}

} // namespace
} // namespace zt

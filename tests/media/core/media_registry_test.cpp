/*
 * Opens media objects through openMediaObject with a factory of the test's own and checks what the
 * registry remembers about them. A name passes the filter, the factory makes the object, and its
 * info is stored under a key built from the name and the file's modification time. Registry,
 * factory and filter are global, so the fixture sets them up afresh before a test and restores the
 * two hooks after it. Other tests fill the registry directly or follow the ownership of streams.
 */
#include "media/core/media_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "foundation/streams/stream.h"
#include "foundation/text/utf16.h"
#include "media/core/media_loading.h"
#include "media/media_texts.h"
#include "tests/support/temp_folder.h"

namespace zt::test {
namespace {

// A media object that says what it is and does nothing.
class StillMedia : public MediaObject {
public:
    static Ref<StillMedia> create(int32_t width) {
        // adopt takes over the reference the new object starts with, so none is left to release.
        auto media = Ref<StillMedia>::adopt(new StillMedia);
        // The width is the mark by which a test recognises whose info the registry returned.
        media->info_.width = width;
        return media;
    }
    bool seekToFrame(int32_t) override { return true; }
    bool readFramePlanes(MediaSurface*) override { return false; }
    bool readFrameBitmap(RowImage*) override { return false; }
};

// What the factory of a test makes, and what it was handed.
int32_t madeWidth = 0;
// Shows whether a call got as far as the factory or was turned away before it.
int32_t factoryCalls = 0;
Ref<MediaObject> stillFactory(Stream*, bool, const String&, bool, bool) {
    ++factoryCalls;
    // A width of 0 stands for a factory that cannot make anything of the stream.
    return madeWidth > 0 ? Ref<MediaObject>(StillMedia::create(madeWidth)) : nullptr;
}
bool refuseEverything(const String&) {
    return false;
}

// Gives a test an empty registry and no hooks, and puts the hooks back at its end.
class MediaLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // Stopping first throws away what an earlier test registered; starting again gives an
        // empty registry.
        stopMediaRegistryModule();
        startMediaRegistryModule();
        // exchange installs the test's hook and returns the old one in one step, for TearDown to
        // put back.
        savedFactory = std::exchange(mediaFactory, stillFactory);
        savedFilter = std::exchange(mediaNameFilter, nullptr);
        madeWidth = 64;
        factoryCalls = 0;
    }
    void TearDown() override {
        mediaFactory = savedFactory;
        mediaNameFilter = savedFilter;
    }
    // The content does not matter, as stillFactory never reads it.
    Ref<StringStream> stream = StringStream::create("bytes");
    MediaFactory savedFactory = nullptr;
    MediaNameFilter savedFilter = nullptr;
};

TEST_F(MediaLoading, TheSameFileOpensIntoOneSlotUntilItChanges) {
    TempFolder folder;
    const std::string path = folder.file("clip.mp4");
    std::ofstream(path) << "x";
    const String name = utf8ToUtf16(path);
    // The false says that the stream is not handed over, so the same one can be opened again.
    EXPECT_TRUE(openMediaObject(stream.get(), false, name, false, false));
    EXPECT_TRUE(openMediaObject(stream.get(), false, name, false, false));
    EXPECT_EQ(mediaRegistryUsage().count, 1);
    EXPECT_EQ(registeredMediaInfo(mediaRegistryKey(name))->width, 64);

    // Written again an hour later: another medium, with the info it had then.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    // A new width proves that the info below comes from the new slot and not from the old one.
    madeWidth = 32;
    EXPECT_TRUE(openMediaObject(stream.get(), false, name, false, false));
    // The slot for the earlier time stays, since the changed time makes a different key.
    EXPECT_EQ(mediaRegistryUsage().count, 2);
    EXPECT_EQ(registeredMediaInfo(mediaRegistryKey(name))->width, 32);
}

TEST_F(MediaLoading, TheKeyIsTheNameAndTheModificationTime) {
    TempFolder folder;
    const std::string path = folder.file("clip.mp4");
    std::ofstream(path) << "x";
    // 2024-07-05 09:05:03 local time.
    std::tm local{};
    // tm counts years from 1900 and months from 0, so 124 is 2024 and 6 is July.
    local.tm_year = 124;
    local.tm_mon = 6;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    // -1 lets mktime find out whether daylight saving time applies, so the hour stays 9 in any
    // time zone.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // The file clock may count from another epoch than the system clock, so the time has to be
    // converted.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
    EXPECT_EQ(mediaRegistryKey(utf8ToUtf16(path)), path + " | 2024-07-05 09:05:03");
    // A file that cannot be found gives a date of zeros in its key and no error.
    EXPECT_EQ(mediaRegistryKey(u"missing.mp4"), "missing.mp4 | 0000-00-00 00:00:00");
}

TEST_F(MediaLoading, AKnownKeyKeepsItsFirstInfo) {
    MediaInfo first;
    first.width = 1;
    first.codecName = u"first";
    MediaInfo second;
    second.width = 2;
    registerMediaName("key", first);
    // The same key again is ignored: neither the count nor the stored info changes.
    registerMediaName("key", second);
    EXPECT_EQ(mediaRegistryUsage().count, 1);
    EXPECT_EQ(registeredMediaInfo("key")->codecName, u"first");
    // An unknown key gives an empty result, not the default info.
    EXPECT_FALSE(registeredMediaInfo("other"));
    EXPECT_EQ(defaultMediaInfo().width, 0);
    EXPECT_TRUE(defaultMediaInfo().codecName.empty());
}

TEST_F(MediaLoading, SlotsGrowFromSixteenByDoubling) {
    EXPECT_EQ(mediaRegistryUsage().capacity, 0);
    // Sixteen keys fill the first block exactly; growth waits for the seventeenth.
    for (int32_t i = 0; i < 16; ++i) registerMediaName("key " + std::to_string(i), MediaInfo{});
    EXPECT_EQ(mediaRegistryUsage().count, 16);
    EXPECT_EQ(mediaRegistryUsage().capacity, 16);
    registerMediaName("key 16", MediaInfo{});
    EXPECT_EQ(mediaRegistryUsage().count, 17);
    EXPECT_EQ(mediaRegistryUsage().capacity, 32);
    // Keys 17 to 32 bring the count to 33, one more than 32 slots hold, so the capacity doubles
    // again to 64.
    for (int32_t i = 17; i < 33; ++i) registerMediaName("key " + std::to_string(i), MediaInfo{});
    EXPECT_EQ(mediaRegistryUsage().capacity, 64);
    // Every key still finds its own slot.
    MediaInfo marked;
    marked.frameCount = 7;
    registerMediaName("marked", marked);
    EXPECT_EQ(registeredMediaInfo("marked")->frameCount, 7);
    EXPECT_EQ(registeredMediaInfo("key 3")->frameCount, 0);
}

TEST_F(MediaLoading, ARefusedNameReleasesAnOwnedStreamOnce) {
    mediaNameFilter = refuseEverything;
    // The test keeps a reference of its own; the one handed over goes.
    stream->addRef();
    EXPECT_FALSE(openMediaObject(stream.get(), true, u"clip.gif", false, false));
    // The count went from 2 to 1. A second release would have taken the test's own reference too.
    EXPECT_EQ(stream->referenceCount(), 1);
    EXPECT_EQ(factoryCalls, 0);
    // A stream that is not owned stays as it was.
    EXPECT_FALSE(openMediaObject(stream.get(), false, u"clip.gif", false, false));
    EXPECT_EQ(stream->referenceCount(), 1);
    // With no factory at all, the same.
    mediaNameFilter = nullptr;
    // Now the name would pass, but there is nothing to make an object with. The owned stream is
    // released all the same.
    mediaFactory = nullptr;
    stream->addRef();
    EXPECT_FALSE(openMediaObject(stream.get(), true, u"clip.mp4", false, false));
    EXPECT_EQ(stream->referenceCount(), 1);
    EXPECT_EQ(mediaRegistryUsage().count, 0);
}

TEST_F(MediaLoading, NothingMadeIsNothingRegistered) {
    madeWidth = 0;
    EXPECT_FALSE(openMediaObject(stream.get(), false, u"clip.mp4", false, false));
    // The call did reach the factory, so it was the empty result that kept the name out of the
    // registry.
    EXPECT_EQ(factoryCalls, 1);
    EXPECT_EQ(mediaRegistryUsage().count, 0);
}

TEST_F(MediaLoading, OwnedObjectsGoWithTheMediaObject) {
    Ref<StillMedia> media = StillMedia::create(8);
    Ref<StringStream> kept = StringStream::create("kept");
    // The copy adds a reference and detach hands it over as a raw pointer, which the list then
    // owns. With the test's own that makes 2.
    media->ownedObjects()->add(Ref<StringStream>(kept).detach());
    EXPECT_EQ(kept->referenceCount(), 2);
    EXPECT_EQ(media->pixelFormatName(), mediaTexts::basePixelFormatName);
    EXPECT_FALSE(media->usesHardwareDecoding());
    media.reset();
    // Freeing the media object released the reference in its list and left the test's alone.
    EXPECT_EQ(kept->referenceCount(), 1);
}

} // namespace
} // namespace zt::test

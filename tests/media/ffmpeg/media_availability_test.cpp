/*
 * Checks when isMediaAvailable tries to load again: a failure is remembered for the folder it was
 * found in, a success for good. The count of load requests shows whether a call really tried.
 */
#include "media/ffmpeg/media_availability.h"

#include <gtest/gtest.h>

#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

TEST(MediaAvailability, AFailedCheckIsRepeatedOnlyForAnotherFolder) {
    // A loader that knows no library: every load fails.
    host::FakeLibraryLoader loader;
    FFmpegSandbox sandbox(&loader);
    mediaDataFolder = u"/nowhere";
    EXPECT_FALSE(isMediaAvailable());
    const std::size_t tried = loader.loadRequests().size();
    // The first library fails and ends the attempt, so one check costs one request.
    EXPECT_EQ(tried, 1u);
    EXPECT_FALSE(isMediaAvailable());
    EXPECT_EQ(loader.loadRequests().size(), tried);

    mediaDataFolder = u"/elsewhere";
    EXPECT_FALSE(isMediaAvailable());
    EXPECT_EQ(loader.loadRequests().size(), 2 * tried);
    EXPECT_EQ(mediaAvailability.lastCheckedFolder, u"/elsewhere");
}

TEST(MediaAvailability, ASuccessStaysWhateverTheFolder) {
    ASSERT_TRUE(isMediaAvailable());
    // The folder is global, so it is put back for the tests that follow.
    const String folder = mediaDataFolder;
    mediaDataFolder = u"/changed";
    EXPECT_TRUE(isMediaAvailable());
    mediaDataFolder = folder;
}

} // namespace
} // namespace zt::test

/*
 * Loads FFmpeg's libraries through a fake loader and checks which names are requested, in what
 * order, and which slots and entry table pointers are filled afterwards. A test registers the
 * libraries that exist, each with a lookup for its entries and the libraries it depends on, then
 * calls loadLibraries with one bit per slot. The last test uses the real libraries of the system
 * instead. The entry table is global, so the fixture works inside an FFmpegSandbox.
 */
#include "media/ffmpeg/ffmpeg_library_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_availability.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

// FFmpeg packs a version as major << 16 | minor << 8 | micro, so the major is read back with a
// shift by 16: for 57 the value is 3735908, and 3735908 >> 16 is 57.
template <int Major> unsigned fakeVersion() {
    return AV_VERSION_INT(Major, 1, 100);
}
// Its address marks a table slot as bound: a test can compare a slot with it, or with null.
void fakeEntry() {}
int deviceRegistrations = 0;
void countDeviceRegistration() {
    ++deviceRegistrations;
}

// Answers every name: the version entry with the function given, the names in missing with null.
host::FakeLibraryLoader::EntryLookup fakeEntries(unsigned (*version)(), std::set<std::string> missing = {}) {
    // Both values are captured by copy, since the loader calls the lookup after this function has
    // returned. The missing names are tested first, so they win over the two special cases below.
    return [version, missing](const char* name) -> void* {
        if (missing.count(name)) return nullptr;
        if (std::string_view(name).ends_with("_version")) return reinterpret_cast<void*>(version);
        if (std::string_view(name) == "avdevice_register_all") return reinterpret_cast<void*>(countDeviceRegistration);
        return reinterpret_cast<void*>(fakeEntry);
    };
}

// The names carry the major version each library is built for; the fakes have to answer the same
// number or the load is refused.
const std::u16string avutil = u"libavutil.so.57";
const std::u16string swscale = u"libswscale.so.6";
const std::u16string swresample = u"libswresample.so.4";
const std::u16string avcodec = u"libavcodec.so.59";
const std::u16string avformat = u"libavformat.so.59";

class LibrarySet : public ::testing::Test {
protected:
    void addAvutil() { loader.addLibrary(avutil, fakeEntries(fakeVersion<57>)); }
    // The last argument lists what must already be loaded; without it the fake load fails, as
    // AvcodecAloneFailsWithoutItsDependencies shows.
    void addSwscale() { loader.addLibrary(swscale, fakeEntries(fakeVersion<6>), {avutil}); }
    void addSwresample() { loader.addLibrary(swresample, fakeEntries(fakeVersion<4>), {avutil}); }
    void addAvcodec(std::set<std::string> missing = {}) {
        loader.addLibrary(avcodec, fakeEntries(fakeVersion<59>, std::move(missing)), {avutil, swresample});
    }
    void addAvformat(std::set<std::string> missing = {}) {
        loader.addLibrary(avformat, fakeEntries(fakeVersion<59>, std::move(missing)), {avutil, avcodec});
    }
    void addFive() {
        addAvutil();
        addSwscale();
        addSwresample();
        addAvcodec();
        addAvformat();
    }
    using Requests = std::vector<std::u16string>;

    // The order of these members matters: the sandbox takes the loader's address, and destruction
    // runs backwards, so the set goes first and the loader last.
    host::FakeLibraryLoader loader;
    FFmpegSandbox sandbox{&loader};
    Ref<FFmpegLibrarySet> set = FFmpegLibrarySet::create();
};

TEST(VersionedLibraryName, BaseSeparatorAndMajor) {
    EXPECT_EQ(versionedLibraryName(u"libavutil", 57), u"libavutil.so.57");
    EXPECT_EQ(versionedLibraryName(u"libswscale", 6), u"libswscale.so.6");
    // An empty base gives an empty name, with neither separator nor number.
    EXPECT_EQ(versionedLibraryName(u"", 59), u"");
}

TEST_F(LibrarySet, TheFiveLoadInSlotOrderOnce) {
    addFive();
    // 0x001F has bits 0 to 4 set, one for each of the first five slots.
    ASSERT_TRUE(set->loadLibraries(0x001F));
    const Requests expected{avutil, swscale, swresample, avcodec, avformat};
    EXPECT_EQ(loader.loadRequests(), expected);
    EXPECT_EQ(reinterpret_cast<void*>(ffmpegEntryTable.av_read_frame), reinterpret_cast<void*>(fakeEntry));
    for (int32_t slot = 0; slot < 5; ++slot) EXPECT_NE(set->library(slot).handle, 0u) << slot;
    EXPECT_EQ(set->library(FFmpegLibrarySet::avfilter).handle, 0u);

    // Loaded libraries count as loaded; the empty slots 7 to 10 have nothing to load.
    EXPECT_TRUE(set->loadLibraries(0x001F));
    // 0x079F is 0x001F with bits 7 to 10 added, and 0x0780 is those four bits alone. Both succeed,
    // and the request list below has not grown.
    EXPECT_TRUE(set->loadLibraries(0x079F));
    EXPECT_TRUE(set->loadLibraries(0x0780));
    EXPECT_EQ(loader.loadRequests(), expected);
}

TEST_F(LibrarySet, AvcodecAloneFailsWithoutItsDependencies) {
    addAvcodec();
    // The loader knows avcodec but not the two libraries it needs. The set does not fetch them by
    // itself: there is one request, it fails, and the slot and the table stay empty.
    EXPECT_FALSE(set->loadLibraries(1u << FFmpegLibrarySet::avcodec));
    EXPECT_EQ(loader.loadRequests(), Requests{avcodec});
    EXPECT_EQ(set->library(FFmpegLibrarySet::avcodec).handle, 0u);
    EXPECT_EQ(ffmpegEntryTable.avcodec_open2, nullptr);
}

TEST_F(LibrarySet, AFailureStopsAtItsSlotAndKeepsTheLibrariesBefore) {
    addAvutil();
    addSwscale();
    addSwresample();
    addAvformat();
    EXPECT_FALSE(set->loadLibraries(0x001F));
    // avformat is registered but absent from this list, because loading stops at the first
    // required library that fails.
    EXPECT_EQ(loader.loadRequests(), (Requests{avutil, swscale, swresample, avcodec}));
    EXPECT_NE(set->library(FFmpegLibrarySet::swresample).handle, 0u);
    EXPECT_EQ(set->library(FFmpegLibrarySet::avformat).handle, 0u);

    // Once the missing library is there, only what is still missing loads.
    addAvcodec();
    EXPECT_TRUE(set->loadLibraries(0x001F));
    // avcodec stands here twice, once for the failed attempt and once for the successful one; the
    // three libraries before it are not asked for again.
    EXPECT_EQ(loader.loadRequests(), (Requests{avutil, swscale, swresample, avcodec, avcodec, avformat}));
}

TEST_F(LibrarySet, AMissingCompanionIsTriedAndIgnored) {
    addAvutil();
    loader.addLibrary(u"libavfilter.so.8", fakeEntries(fakeVersion<8>), {avutil});
    // Only two bits are set, yet libpostproc is requested as well, just before avfilter. It is not
    // registered, and its failure must not fail the call.
    EXPECT_TRUE(set->loadLibraries((1u << FFmpegLibrarySet::avutil) | (1u << FFmpegLibrarySet::avfilter)));
    EXPECT_EQ(loader.loadRequests(), (Requests{avutil, u"libpostproc.so.56", u"libavfilter.so.8"}));
    EXPECT_NE(set->library(FFmpegLibrarySet::avfilter).handle, 0u);
}

TEST_F(LibrarySet, AvdeviceRegistersTheDeviceFormatsWhenBound) {
    loader.addLibrary(u"libavdevice.so.59", fakeEntries(fakeVersion<59>));
    // The counter is global and would keep the count of an earlier run in the same process.
    deviceRegistrations = 0;
    EXPECT_TRUE(set->loadLibraries(1u << FFmpegLibrarySet::avdevice));
    EXPECT_EQ(deviceRegistrations, 1);
}

TEST_F(LibrarySet, AnOptionalEntryMayBeMissing) {
    addAvutil();
    addSwscale();
    addSwresample();
    addAvcodec();
    addAvformat({"av_stream_get_side_data"});
    EXPECT_TRUE(set->loadLibraries(0x001F));
    // A missing optional entry leaves its own slot null, while the other entries of the same
    // library are still bound.
    EXPECT_EQ(ffmpegEntryTable.av_stream_get_side_data, nullptr);
    EXPECT_NE(ffmpegEntryTable.av_seek_frame, nullptr);
}

TEST_F(LibrarySet, AMissingRequiredEntryFailsTheLoad) {
    addAvutil();
    addSwscale();
    addSwresample();
    addAvcodec({"avcodec_send_packet"});
    // avformat is there to be loaded, so the last request being avcodec proves that the failure
    // stopped the loop.
    addAvformat();
    LogRecorder log;
    EXPECT_FALSE(set->loadLibraries(0x001F));
    EXPECT_TRUE(log.logged(u"avcodec_send_packet missing in libavcodec.so.59"));
    // The library's slots are cleared again and the library does not count as loaded.
    EXPECT_EQ(set->library(FFmpegLibrarySet::avcodec).handle, 0u);
    // avcodec_receive_frame was available in the fake library, so a null here shows that the whole
    // library's entries are taken back, not just the missing one.
    EXPECT_EQ(ffmpegEntryTable.avcodec_receive_frame, nullptr);
    EXPECT_EQ(loader.loadRequests().back(), avcodec);
}

TEST_F(LibrarySet, AnotherMajorVersionIsRefused) {
    // The library is found under the name for 57 but reports 58, so only the check of its version
    // entry can notice the difference.
    loader.addLibrary(avutil, fakeEntries(fakeVersion<58>));
    LogRecorder log;
    EXPECT_FALSE(set->loadLibraries(1u << FFmpegLibrarySet::avutil));
    EXPECT_TRUE(log.logged(u"wrong major version of libavutil.so.57: found 58, built for 57"));
    EXPECT_EQ(set->library(FFmpegLibrarySet::avutil).handle, 0u);
    EXPECT_EQ(ffmpegEntryTable.av_malloc, nullptr);
}

// No sandbox here: this test looks at the global set and table that the rest of the process uses.
TEST(SystemLibraries, TheSystemsFFmpegLoadsAndBinds) {
    ASSERT_TRUE(isMediaAvailable());
    for (int32_t slot = 0; slot < 5; ++slot) EXPECT_NE(ffmpegLibraries->library(slot).handle, 0u) << slot;
    EXPECT_EQ(ffmpegLibraries->library(FFmpegLibrarySet::avfilter).handle, 0u);
    // The major of the library at run time must match the headers the program was compiled with,
    // since the layout of FFmpeg's structs may change between majors.
    EXPECT_EQ(static_cast<int>(ffmpegEntryTable.avformat_version() >> 16), LIBAVFORMAT_VERSION_MAJOR);
    EXPECT_EQ(static_cast<int>(ffmpegEntryTable.avutil_version() >> 16), LIBAVUTIL_VERSION_MAJOR);
    EXPECT_NE(ffmpegEntryTable.av_stream_get_side_data, nullptr);
    EXPECT_NE(ffmpegEntryTable.swr_alloc_set_opts2, nullptr);
}

} // namespace
} // namespace zt::test

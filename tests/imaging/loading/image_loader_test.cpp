/*
 * Registers small fake loaders and checks which of them findImageLoader tries, in which order and
 * from which stream position. Each fake loader logs its call in the global list, which is cleared
 * before every fixture test, and accepts data made of its own letter. The registry is global too,
 * so the loaders are registered once and stay for all tests. Further tests cover pattern
 * normalising, image handles, loading from memory and files, and the release helpers.
 */
#include "imaging/loading/image_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "imaging/imaging_constants.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/imaging/test_sources.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Which test loader saw which stream position, in call order.
std::vector<std::pair<char, int64_t>> calls;

// A loader that accepts data starting with its four-letter tag and otherwise puts the position back.
template <char Tag> Ref<ImageSource> taggedLoader(Stream* stream, const String&, bool, const SourceSetup& setup) {
    int64_t start = stream->position();
    calls.push_back({Tag, start});
    uint8_t head[4];
    int32_t got = stream->read(head, 3, 0, 4);
    // A short read is refused like a wrong tag. On success the position stays behind the tag, at 4
    // for a stream read from its start.
    if (got != 4 || std::memcmp(head, AnsiString(4, Tag).data(), 4) != 0) {
        stream->seek(start);
        return nullptr;
    }
    return Ref<ImageSource>::adopt(new test::PictureSource(Bitmap::create(2, 1, grey8Format), setup));
}

class LoaderRegistry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Suite setup can run more than once in a process, for example when tests are repeated.
        // Registering again would add every loader twice and break the expected call orders.
        static bool registered = false;
        if (registered) return;
        registered = true;
        registerImageLoader(taggedLoader<'A'>, {u"*.zta", u"ztb"});
        // Same extension as A, written with a blank and in capitals, so both loaders are found for
        // .zta names and A is tried first.
        registerImageLoader(taggedLoader<'B'>, {u" .ZTA"});
        registerImageLoader(taggedLoader<'P'>, {u"*.png"});
        // The pattern becomes an empty extension. It does not match every name: S is tried for
        // names without an extension, but not for .zte or .qqq.
        registerImageLoader(taggedLoader<'S'>, {u"*"});
        // Placed in front of P; one whose successor is not registered goes to the end.
        registerImageLoaderBefore(taggedLoader<'E'>, {u"*.zte"}, taggedLoader<'P'>);
        registerImageLoaderBefore(taggedLoader<'L'>, {u"*.zte"}, taggedLoader<'Q'>);
    }
    void SetUp() override { calls.clear(); }
    static Ref<StringStream> streamOf(const AnsiString& text) { return StringStream::create(text); }
    static const std::vector<std::pair<char, int64_t>>& testCalls() { return calls; }
};

TEST(ImagePatterns, NormalisedToADotAndTheExtension) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"*.png", u".png"}, {u"png", u".png"}, {u" \t.png", u".png"}, {u"*", u""}, {u"", u""}, {u"**.x", u".*.x"},
    };
    // Leading blanks and one star go, then a dot is put in front unless there is one already. That
    // is why "**.x" ends as ".*.x", while "*" and "" stay empty.
    for (const auto& [in, out] : cases) EXPECT_EQ(normalizeImagePattern(in), out);
}

TEST_F(LoaderRegistry, ExtensionPicksTheLoadersInRegistrationOrder) {
    Ref<StringStream> stream = streamOf("BBBB data");
    Ref<ImageSource> source = findImageLoader(stream.get(), u"folder/picture.ZtA", false, {});
    ASSERT_TRUE(source);
    // A rejected and put the position back, so B read the data from its start.
    EXPECT_EQ(testCalls(), (std::vector<std::pair<char, int64_t>>{{'A', 0}, {'B', 0}}));
    // B consumed its four tag bytes, and the search leaves the position where the accepting loader
    // stopped.
    EXPECT_EQ(stream->position(), 4);
}

TEST_F(LoaderRegistry, NameWithoutExtensionTriesEveryLoaderAndUnknownOnesNone) {
    Ref<StringStream> stream = streamOf("SSSS");
    EXPECT_TRUE(findImageLoader(stream.get(), u"", false, {}));
    std::vector<char> order;
    for (auto& c : testCalls()) order.push_back(c.first);
    // E stands before P although it was registered later. L is at the end, behind S, which accepts
    // the data before L gets a turn.
    EXPECT_EQ(order, (std::vector<char>{'A', 'B', 'E', 'P', 'S'}));

    calls.clear();
    Ref<StringStream> late = streamOf("LLLL");
    EXPECT_TRUE(findImageLoader(late.get(), u"x.zte", false, {}));
    EXPECT_EQ(testCalls(), (std::vector<std::pair<char, int64_t>>{{'E', 0}, {'L', 0}}));

    calls.clear();
    Ref<StringStream> other = streamOf("SSSS");
    EXPECT_FALSE(findImageLoader(other.get(), u"picture.qqq", true, {}));
    // An extension nobody registered stops the search before any loader runs, even though S would
    // have accepted this data.
    EXPECT_TRUE(testCalls().empty());
    Ref<StringStream> unknown = streamOf("XXXX");
    EXPECT_FALSE(findImageLoader(unknown.get(), u"picture", true, {}));
    // Every loader refused and put the position back.
    EXPECT_EQ(unknown->position(), 0);
}

TEST_F(LoaderRegistry, SignatureTurnsTheSniffedExtensionIntoItsReplacement) {
    AnsiString data(reinterpret_cast<const char*>(pngTexts::signature), 8);
    // With the signature in front, P refuses the data as well and the result is null. What counts
    // is that P is called first, as for a .png name, and sees position 0 after the signature was
    // examined.
    Ref<StringStream> stream = streamOf(data + "PPPP");
    EXPECT_FALSE(findImageLoader(stream.get(), imaging::sniffedExtension, false, {}));
    ASSERT_FALSE(testCalls().empty());
    EXPECT_EQ(testCalls().front(), (std::pair<char, int64_t>{'P', 0}));
    EXPECT_EQ(stream->position(), 0);

    calls.clear();
    // Seven of the eight signature bytes are not enough for the extension to be replaced, so P is
    // not tried.
    Ref<StringStream> shortData = streamOf(data.substr(0, 7));
    findImageLoader(shortData.get(), imaging::sniffedExtension, false, {});
    for (auto& c : testCalls()) EXPECT_NE(c.first, 'P');
}

TEST_F(LoaderRegistry, HandlesHoldTheirSource) {
    Ref<ImageHandle> handle = loadImageFromMemory({'A', 'A', 'A', 'A'}, u"x.ztb");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->info().width, 2);
    // The handle holds the single reference. A duplicate shares the source, which raises the count
    // to 2 below.
    EXPECT_EQ(handle->source()->referenceCount(), 1);
    Image* full = handle->bitmap();
    EXPECT_EQ(full->width(), 2);
    Ref<ImageHandle> second = handle->duplicate();
    EXPECT_EQ(second->source(), handle->source());
    EXPECT_EQ(handle->source()->referenceCount(), 2);
    EXPECT_FALSE(loadImageFromMemory({'Z'}, u"x.ztb"));
    EXPECT_ASSERTION(ImageHandle::create(nullptr), "source");
}

TEST_F(LoaderRegistry, FilesOpenThroughTheStreamHook) {
    test::TempFolder folder;
    std::string path = folder.file("picture.ztb");
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        std::fputs("AAAA", file);
        std::fclose(file);
    }
    // Widens the path one char at a time, which is right for ASCII paths.
    String name(path.begin(), path.end());
    Ref<ImageHandle> handle = loadImageFromFile(name);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->info().width, 2);
    EXPECT_FALSE(loadImageFromFile(name + u".missing"));
}

TEST(ReleaseAndClear, FreesAndClearsVariables) {
    // detach() hands the reference over to the raw pointer, so the release helper has to give it
    // back.
    Bitmap* one = Bitmap::create(1, 1, grey8Format).detach();
    EXPECT_TRUE(releaseAndClear(one));
    EXPECT_EQ(one, nullptr);
    EXPECT_FALSE(releaseAndClear(one));
    std::vector<Bitmap*> array{Bitmap::create(1, 1, grey8Format).detach(), nullptr,
                               Bitmap::create(1, 1, grey8Format).detach()};
    // A count beyond the end is limited to the three entries, and the null in the middle is
    // counted too. A negative count below releases nothing.
    EXPECT_EQ(releaseArrayEntries(array, 9), 3);
    EXPECT_EQ(array, (std::vector<Bitmap*>(3, nullptr)));
    EXPECT_EQ(releaseArrayEntries(array, -2), 0);
}

} // namespace
} // namespace zt

/*
 * Builds container files in memory and checks what loadContainerImage makes of them. The bytes are
 * laid down from the inside out: a BMP is deflated, the key and value pairs go in front of it, and
 * load() hands the result to the loader as a stream. The tests follow the two stages of a load.
 * The header is read at once and decides whether the stream is accepted; the pixels are decoded at
 * the first level() call, where an unusable payload turns into a placeholder picture instead of a
 * failure.
 */
#include "imaging/container/container_loader.h"

#include <gtest/gtest.h>

#include "foundation/streams/wrapper_streams.h"
#include "imaging/imaging_constants.h"
#include "imaging/loading/image_loader.h"
#include "tests/imaging/bmp/bmp_test_files.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::BmpFields;
using test::putLe;

using Property = std::pair<AnsiString, AnsiString>;

void putText(Bytes& out, const AnsiString& text) {
    // Bytes are counted, not characters: the title "caf\xC3\xA9" is written with length 5 although
    // it reads as four letters.
    putLe(out, text.size(), 2); // byte length
    out.insert(out.end(), text.begin(), text.end());
}

// "QOBX", the pair count, the pairs, then the payload.
Bytes containerFile(const std::vector<Property>& properties, const Bytes& payload) {
    Bytes out{'Q', 'O', 'B', 'X'};
    putLe(out, properties.size(), 2);
    for (const auto& [key, value] : properties) {
        putText(out, key);
        putText(out, value);
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The defaults form a header the loader accepts and match the 2 x 1 BMP of twoPixels(). The title
// holds a two-byte UTF-8 letter and the version is negative, so text conversion and sign handling
// are exercised by the ordinary case.
std::vector<Property> required(const AnsiString& width = "2", const AnsiString& height = "1") {
    return {{"title", "caf\xC3\xA9"}, {"width", width}, {"height", height}, {"version", "-3"}};
}

BmpFields twoPixels(uint16_t bits) {
    BmpFields f;
    f.width = 2;
    f.bits = bits;
    // BMP rows are padded to a multiple of four bytes: two 24-bit pixels take 6 bytes and need 2
    // more. Two 32-bit pixels fill 8 bytes exactly, and their fourth bytes are 0, which the alpha
    // test relies on.
    f.pixels = bits == 32 ? Bytes{1, 2, 3, 0, 4, 5, 6, 0} : Bytes{1, 2, 3, 4, 5, 6, 0, 0};
    return f;
}

Bytes containerOf(const BmpFields& f) {
    return containerFile(required(), test::rawDeflate(test::bmpFile(f)));
}

// The local stream reference ends with this function, while callers ask for pixels later, so the
// returned source has to hold whatever its decoding still reads.
Ref<ImageSource> load(const Bytes& bytes, const String& name = u"p.zpic", int32_t prefix = 0) {
    Ref<MemoryStream> stream = test::streamOfBytes(bytes, Bytes(std::size_t(prefix), 0));
    return loadContainerImage(stream.get(), name, false, {});
}

ContainerHeader* headerOf(ImageSource* source) {
    // The cast is unchecked, so pass only sources that came from loadContainerImage().
    return static_cast<ContainerImageSource*>(source)->header();
}

TEST(ContainerLoader, ReadsTheHeaderNowAndThePixelsOnFirstUse) {
    Ref<ImageSource> source = load(containerOf(twoPixels(24)), u"dir/p.zpic");
    ASSERT_TRUE(source);
    ContainerHeader* header = headerOf(source.get());
    EXPECT_EQ(header->headerText, u"caf\u00E9");
    EXPECT_EQ(header->headerValue, -3);
    EXPECT_EQ(source->info().width, 2);
    EXPECT_EQ(source->info().height, 1);
    // The format the payload's BMP decodes to, not a fixed 32 bits.
    EXPECT_EQ(source->info().format, bgr24Format);
    ASSERT_TRUE(source->hasColorProfile());
    EXPECT_EQ(source->colorProfile<ContainerProfile>()->name(), u"dir/p.zpic");
    // Before the first level() call the header holds the compressed payload and no picture. The
    // call swaps one for the other, and decoding again returns the picture already held.
    EXPECT_TRUE(header->payload);
    EXPECT_FALSE(header->picture);
    EXPECT_EQ(test::pictureBytes(source->level(0, nullptr, nullptr)), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(header->payload);
    EXPECT_EQ(decodeContainerPayload(*header), header->picture.get());
}

TEST(ContainerLoader, TheSpecialExtensionKeepsZeroAlpha) {
    // Both pixels are stored with a fourth byte of 0. The ordinary extensions turn it into 255,
    // and the special one is spelled in upper case to show that case does not matter.
    const std::pair<const char16_t*, uint8_t> cases[] = {{u"a.zpic", 255}, {u"a.ZPT", 0}, {u"a.zpa", 255}};
    for (const auto& [name, alpha] : cases) {
        SCOPED_TRACE(testing::PrintToString(String(name)));
        Ref<ImageSource> source = load(containerOf(twoPixels(32)), name);
        ASSERT_TRUE(source);
        EXPECT_EQ(test::pictureBytes(source->level(0, nullptr, nullptr)), (Bytes{1, 2, 3, alpha, 4, 5, 6, alpha}));
    }
}

TEST(ContainerLoader, ForeignDataIsDeclinedWithThePositionBack) {
    for (const Bytes& bytes : {Bytes{'Q', 'O', 'B'}, Bytes{'Q', 'O', 'B', 'Y', 0, 0}, Bytes{}}) {
        // The two prefix bytes put the start of the data at 2, so a loader that rewound to 0
        // instead of to where it began would be noticed.
        Ref<MemoryStream> stream = test::streamOfBytes(bytes, {1, 2});
        EXPECT_FALSE(loadContainerImage(stream.get(), u"x.zpic", true, {}));
        EXPECT_EQ(stream->position(), 2);
    }
}

TEST(ContainerLoader, HeaderFailuresDeclineTheFile) {
    const Bytes payload = test::rawDeflate(test::bmpFile(twoPixels(24)));
    auto without = [](const AnsiString& key) {
        std::vector<Property> p = required();
        std::erase_if(p, [&](const Property& q) { return q.first == key; });
        return p;
    };
    Bytes countBeyondEnd = containerFile(required(), {});
    // Byte 4 is the low byte of the pair count, right after the four signature bytes. The payload
    // is empty, so the fifth pair finds nothing to read.
    countBeyondEnd[4] = 5; // five pairs announced, four present
    Bytes textBeyondEnd = containerFile({{"title", "x"}}, {});
    // The value "x" is stored as 1, 0, 'x'; dropping two bytes leaves just the low byte of its
    // length.
    textBeyondEnd.resize(textBeyondEnd.size() - 2); // the value's length cut in half
    // 4294967298 is 2^32 + 2, so a parser that wrapped at 32 bits would get the valid width 2 and
    // accept the file.
    const std::pair<const char*, Bytes> cases[] = {
        {"no properties", containerFile({}, payload)},
        {"title missing", containerFile(without("title"), payload)},
        {"version missing", containerFile(without("version"), payload)},
        {"trailing letters", containerFile(required("2px"), payload)},
        {"empty integer", containerFile(required(""), payload)},
        {"a sign alone", containerFile(required("-"), payload)},
        {"beyond 32 bits", containerFile(required("4294967298"), payload)},
        {"negative size", containerFile(required("2", "-1"), payload)},
        {"zero size", containerFile(required("0"), payload)},
        {"beyond the picture cap", containerFile(required("70000"), payload)},
        {"count beyond the end", countBeyondEnd},
        {"text length beyond the end", textBeyondEnd},
        {"keys differ in case",
         containerFile({{"Title", "t"}, {"width", "1"}, {"height", "1"}, {"version", "1"}}, payload)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Ref<MemoryStream> stream = test::streamOfBytes(bytes, {7});
        EXPECT_FALSE(loadContainerImage(stream.get(), u"x.zpic", false, {}));
        // The position goes back to the start of the data even when the fault shows up only after
        // several pairs have been read.
        EXPECT_EQ(stream->position(), 1);
    }
}

TEST(ContainerLoader, TheFirstValueOfARepeatedKeyCounts) {
    std::vector<Property> p = required();
    p.push_back({"width", "9"});
    Ref<ImageSource> source = load(containerFile(p, test::rawDeflate(test::bmpFile(twoPixels(24)))));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->info().width, 2);
    // The later value is kept in the table, giving two entries under one key, but the size was
    // taken from the first.
    StringHashNode* widths = headerOf(source.get())->properties->find(u"width");
    ASSERT_TRUE(widths);
    EXPECT_EQ(widths->count(), 2);
}

TEST(ContainerLoader, TextsRunningPastTheEndReadEmpty) {
    Ref<MemoryStream> stream = test::streamOfBytes({5, 0, 'a', 'b'}); // length 5, two bytes there
    String text = u"old";
    // The result tells only whether a length could be read. The text is emptied rather than left
    // at "old", and the stream is used up, so the next call fails.
    EXPECT_TRUE(readContainerText(*stream, text));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(readContainerText(*stream, text)); // no length left
}

TEST(ContainerLoader, TheSizeReportedIsThePictures) {
    // The header says 65535 x 4096; the payload is a BMP of 2 x 1.
    Ref<ImageSource> source =
        load(containerFile(required("65535", "4096"), test::rawDeflate(test::bmpFile(twoPixels(24)))));
    ASSERT_TRUE(source);
    EXPECT_EQ(headerOf(source.get())->width, 65535);
    // The header object keeps the declared numbers while info() follows the BMP, so what info()
    // promises agrees with the picture decoded below.
    EXPECT_EQ(source->info().width, 2);
    EXPECT_EQ(source->info().height, 1);
    Image* picture = source->level(0, nullptr, nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 2);
    EXPECT_EQ(picture->height(), 1);
}

TEST(ContainerLoader, UnusablePayloadsGiveThePlaceholderOfTheReportedSize) {
    const Bytes bmp = test::bmpFile(twoPixels(24));
    const Bytes deflated = test::rawDeflate(bmp);
    Bytes corrupt = deflated;
    // The first byte of raw deflate data carries the block type bits; inverting it garbles the
    // data from the start, so not even the BMP headers can be read.
    corrupt[0] ^= 0xFF;
    Bytes padded = bmp; // a valid BMP followed by far more data than its size can need
    padded.resize(bmp.size() + (1 << 20));
    BmpFields runPastTheEnd = twoPixels(8); // an RLE8 run of 3 into a row of 2
    runPastTheEnd.compression = 1;
    runPastTheEnd.colorsUsed = 1;
    runPastTheEnd.palette = {0};
    // A run of three pixels of index 0, then the pair 0, 1 that ends an RLE8 bitmap.
    runPastTheEnd.pixels = {3, 0, 0, 1};
    struct Case {
        const char* name;
        Bytes payload;
        // Without readable BMP headers the declared 3 x 2, else the BMP's 2 x 1.
        int32_t width, height;
    };
    const Case cases[] = {
        {"empty", {}, 3, 2},
        {"truncated in its headers", Bytes(deflated.begin(), deflated.begin() + 8), 3, 2},
        {"corrupt", corrupt, 3, 2},
        {"no BMP inside", test::rawDeflate({'n', 'o', 't', ' ', 'b', 'm', 'p'}), 3, 2},
        {"inflates past its bound", test::rawDeflate(padded), 2, 1},
        {"pixels that fail", test::rawDeflate(test::bmpFile(runPastTheEnd)), 2, 1},
    };
    const Color grey = containerTexts::placeholderColor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ImageSource> source = load(containerFile(required("3", "2"), c.payload));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->info().width, c.width);
        EXPECT_EQ(source->info().height, c.height);
        Image* picture = source->level(0, nullptr, nullptr);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), c.width);
        EXPECT_EQ(picture->height(), c.height);
        EXPECT_EQ(picture->format(), source->info().format);
        // The placeholder takes the reported format, so each pixel is the low bytes of the colour,
        // lowest first; with three bytes per pixel the alpha byte is left out.
        Bytes expected;
        for (int i = 0; i < c.width * c.height; ++i)
            for (int b = 0; b < picture->bytesPerPixel(); ++b) expected.push_back(uint8_t(grey >> (8 * b)));
        EXPECT_EQ(test::pictureBytes(picture), expected);
    }
}

TEST(ContainerLoader, ProgressIsReportedWhileCopyingAndWhileDecoding) {
    BmpFields big;
    big.width = 256;
    big.height = 64;
    // A row is 256 * 3 = 768 bytes, already a multiple of four, so no padding is added. One
    // repeated value deflates to very little, hence the tail appended below.
    big.pixels.assign(256 * 64 * 3, 0x5A);
    Bytes file = containerFile(required("256", "64"), test::rawDeflate(test::bmpFile(big)));
    file.resize(file.size() + 4096, 0); // room after the compressed data for the copy to report in chunks
    Ref<MemoryStream> memory = test::streamOfBytes(file);
    Ref<WindowStream> window = WindowStream::create(memory.get(), 0, memory->size(), false);
    int reports = 0;
    window->setProgressHandler([&](RefCountedObject&) { ++reports; }, 256);
    Ref<ImageSource> source = loadContainerImage(window.get(), u"w.zpic", false, {});
    ASSERT_TRUE(source);
    // The count is noted here because the same handler fires again during level(); only the
    // difference shows that decoding reports as well.
    const int whileCopying = reports;
    EXPECT_GT(whileCopying, 0);
    ASSERT_TRUE(source->level(0, nullptr, nullptr));
    EXPECT_GT(reports, whileCopying);
}

TEST(ContainerLoader, RegistryAsksTheContainerLoaderByItsExtensions) {
    // No loader is named here: the general entry point has to find the container code from the
    // name and the bytes alone.
    Ref<ImageHandle> handle = loadImageFromMemory(containerOf(twoPixels(24)), u"r.zpx");
    ASSERT_TRUE(handle);
    EXPECT_EQ(test::pictureBytes(handle->bitmap()), (Bytes{1, 2, 3, 4, 5, 6}));
}

} // namespace
} // namespace zt

/*
 * Builds small PNG files in memory and checks what comes of loading them: the exception a
 * structural fault raises, the oddities that pass, and the values read into chunks, scanlines and
 * tables. Most tests chain calls on a PngFileBuilder in file order, finish with end() and bytes(),
 * and hand the result to load(). Later tests go the other way and save chunks to a stream, or call
 * the ICC profile scan, the CRC and the zlib helpers directly, without a loaded image.
 */
#include "imaging/png/png_chunks.h"

#include <functional>

#include <gtest/gtest.h>

#include "imaging/png/png_compression.h"
#include "imaging/png/png_errors.h"
#include "imaging/png/png_icc.h"
#include "tests/imaging/png/png_test_files.h"

namespace zt {
namespace {

using test::bigEndian32;
using test::makePngPicture;
using test::pngFile;
using test::PngFileBuilder;
using test::zlibCompress;

std::unique_ptr<PngImage> load(const Bytes& file) {
    return test::loadPng(file);
}

// A string literal passed here turns into a std::string first and stops at its first zero byte.
// Data with zeros inside has to come as std::string(literal, length), as in
// std::string("Title\0Dawn", 10): five letters, the zero and four letters.
Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A braced part such as {0, 0} is a list of two zero bytes, while Bytes(17, 0xEE) in parentheses
// is 17 copies of one value.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A valid 3 x 2 RGB picture's header and image data.
PngFileBuilder rgbStart() {
    PngFileBuilder b;
    // The file is left open: callers add chunks, which then stand after the image data, and call
    // end() themselves when the file should have its IEND.
    b.header(3, 2, 8, 2).imageData(makePngPicture(3, 2, 2, 8));
    return b;
}

// Turns an exception type into a callable value, so that rows of one table can expect different
// types. EXPECT_THROW also accepts classes derived from E, and a failure lets the remaining cases
// run.
template <typename E> std::function<void(const Bytes&)> fails() {
    return [](const Bytes& file) { EXPECT_THROW(load(file), E); };
}

TEST(PngFile, StructureFaultsRaiseTheirErrors) {
    const auto picture = makePngPicture(3, 2, 2, 8);
    Bytes badSignature = rgbStart().end().bytes();
    // Byte 1 is the letter P of the signature; the rest of the file stays valid, so nothing else
    // can cause the error.
    badSignature[1] = 'Q';
    struct Case {
        const char* name;
        Bytes file;
        std::function<void(const Bytes&)> check;
    } cases[] = {
        {"bad signature", badSignature, fails<PngInvalidSignature>()},
        {"empty file", {}, fails<PngInvalidSignature>()},
        {"tEXt before IHDR",
         PngFileBuilder().chunk("tEXt", text("a\0b")).header(3, 2, 8, 2).imageData(picture).end().bytes(),
         fails<PngHeaderNotFirst>()},
        {"no IEND", rgbStart().bytes(), fails<PngMissingEnd>()},
        {"unknown critical chunk", rgbStart().chunk("ABCD", {1, 2}).end().bytes(), fails<PngUnknownCriticalChunk>()},
        {"no image data", PngFileBuilder().header(3, 2, 8, 2).end().bytes(), fails<PngNoImageData>()},
        {"short header", PngFileBuilder().chunk("IHDR", Bytes(12)).end().bytes(), fails<PngHeaderTooShort>()},
        {"width above 65535", PngFileBuilder().header(65536, 1, 8, 2).end().bytes(), fails<PngSizeTooLarge>()},
        {"height above 65535", PngFileBuilder().header(1, 65536, 8, 2).end().bytes(), fails<PngSizeTooLarge>()},
        // 65535 x 65535 RGBA would need 17 GB: refused before anything is allocated.
        {"dimension bomb", PngFileBuilder().header(65535, 65535, 8, 6).end().bytes(), fails<PngSizeTooLarge>()},
        {"compression method 1",
         PngFileBuilder().chunk("IHDR", concat({bigEndian32(1), bigEndian32(1), {8, 2, 1, 0, 0}})).end().bytes(),
         fails<PngUnknownCompression>()},
        {"interlace method 2", PngFileBuilder().header(1, 1, 8, 2, 2).end().bytes(), fails<PngUnknownInterlace>()},
        {"RGB of depth 4", PngFileBuilder().header(1, 1, 4, 2).end().bytes(), fails<PngInvalidFormat>()},
        {"palette of depth 16", PngFileBuilder().header(1, 1, 16, 3).end().bytes(), fails<PngInvalidFormat>()},
        {"colour type 1", PngFileBuilder().header(1, 1, 8, 1).end().bytes(), fails<PngInvalidFormat>()},
        {"palette of 257 entries", PngFileBuilder().header(1, 1, 8, 3).chunk("PLTE", Bytes(771)).end().bytes(),
         fails<PngInvalidChunkSize>()},
        {"palette not a multiple of 3", PngFileBuilder().header(1, 1, 8, 3).chunk("PLTE", Bytes(4)).end().bytes(),
         fails<PngInvalidChunkSize>()},
        {"tRNS of 257 bytes", PngFileBuilder().header(1, 1, 8, 3).chunk("tRNS", Bytes(257)).end().bytes(),
         fails<PngInvalidChunkSize>()},
    };
    // Many of these files have no image data either, so their cases pass only if the header or
    // chunk fault is raised before the missing data is. The sizes sit just past the limits: 12
    // bytes where IHDR has 13, and 771 palette bytes, which are 257 entries of 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.file);
    }
}

TEST(PngFile, TruncatedFilesFailAtEveryLength) {
    PngFileBuilder b;
    b.header(5, 4, 8, 6).chunk("gAMA", bigEndian32(45455)).chunk("tEXt", text("Title\0x"));
    b.imageData(makePngPicture(5, 4, 6, 8), false, -1, 20).end();
    const Bytes file = b.bytes();
    // The whole file must load first; otherwise the cuts below could fail for a reason that has
    // nothing to do with their length.
    ASSERT_NO_THROW(load(file));
    // Cut at a chunk boundary, the file lacks its end; inside a run of IDAT chunks the image
    // data reader finds no next chunk header.
    const auto& starts = b.chunkStarts();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(starts[i]);
        const Bytes cut(file.begin(), file.begin() + starts[i]);
        // Chunks 0 to 2 are IHDR, gAMA and tEXt, and 3 is the first IDAT. A cut at index 4 or
        // later therefore leaves image data begun but not finished, except at the last index,
        // where IEND starts and the run is already complete.
        const bool insideImageData = i > 3 && i + 1 < starts.size();
        if (insideImageData)
            EXPECT_THROW(load(cut), StreamReadError);
        else
            EXPECT_THROW(load(cut), PngMissingEnd);
    }
    // Cut anywhere, the load fails with an error (a stream read error inside a chunk).
    for (std::size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        // The longest cut lacks one byte, the last of IEND's CRC. CRC values may be wrong, as the
        // next test shows, but their four bytes must be there.
        EXPECT_ANY_THROW(load(Bytes(file.begin(), file.begin() + length)));
    }
}

TEST(PngFile, ToleratedOddities) {
    // Garbage after IEND is ignored.
    Bytes trailing = concat({rgbStart().end().bytes(), Bytes(17, 0xEE)});
    EXPECT_NO_THROW(load(trailing));
    // CRCs are not checked.
    EXPECT_NO_THROW(load(PngFileBuilder()
                             .header(3, 2, 8, 2)
                             .corruptLastCrc()
                             .imageData(makePngPicture(3, 2, 2, 8))
                             .corruptLastCrc()
                             .end()
                             .corruptLastCrc()
                             .bytes()));
    // A lower-case unknown type is kept as a generic chunk.
    auto image = load(rgbStart().chunk("prVt", {9, 8, 7}).end().bytes());
    // The chunks are IHDR, IDAT, prVt and IEND, which puts the unknown one at index 2. The
    // assertion stops the test before that index is used on a shorter list.
    ASSERT_EQ(image->chunks.size(), 4u);
    PngChunk& generic = *image->chunks[2];
    // The addresses are compared, so the chunk must refer to the one shared generic class object,
    // not to an equal copy.
    EXPECT_EQ(&generic.chunkClass(), &genericPngChunkClass());
    EXPECT_EQ((std::string(generic.type.begin(), generic.type.end())), "prVt");
    EXPECT_EQ(Bytes(generic.data.begin(), generic.data.begin() + generic.size), (Bytes{9, 8, 7}));
}

TEST(PngFile, OnlyTheFirstRunOfImageDataIsDecoded) {
    const auto first = makePngPicture(3, 2, 2, 8);
    auto image = load(PngFileBuilder()
                          .header(3, 2, 8, 2)
                          .imageData(first)
                          .chunk("tEXt", text("k\0v"))
                          .chunk("IDAT", Bytes(30, 0xFF)) // would fail to inflate if it were read
                          .end()
                          .bytes());
    int runs = 0;
    // Each comparison adds 0 or 1. The IDAT after the text chunk starts a second run, and no image
    // data object may be made for it.
    for (auto& c : image->chunks) runs += dynamic_cast<PngImageDataChunk*>(c.get()) != nullptr;
    EXPECT_EQ(runs, 1);
    // Scanlines hold blue, green, red, so byte 2 is the red sample, number 0 in the file's order.
    // Row 1 is the last row, which shows that the first run was decoded to its end.
    EXPECT_EQ(image->scanline(1)[2], test::pngSample(first, 0, 1, 0));
}

TEST(PngFile, AncillaryChunksAreRead) {
    // The layout of zTXt data: keyword, a zero that ends it, the compression method 0, then the
    // zlib stream.
    const Bytes compressed = concat({text("Comment"), {0, 0}, zlibCompress(text("hello there"))});
    // The tEXt chunk has to precede the zTXt one: the search for PngTextChunk below accepts both
    // kinds and returns whichever comes first.
    auto image = load(rgbStart()
                          .chunk("tIME", {0x07, 0xE3, 12, 31, 23, 59, 58})
                          .chunk("tEXt", text(std::string("Title\0Dawn", 10)))
                          .chunk("zTXt", compressed)
                          .end()
                          .bytes());
    auto* time = image->findChunk<PngTimeChunk>();
    ASSERT_NE(time, nullptr);
    // The year is stored high byte first: 0x07E3 is 7 x 256 + 227 = 2019.
    EXPECT_EQ(time->year, 2019);
    EXPECT_EQ(time->month, 12);
    EXPECT_EQ(time->second, 58);
    // findChunk takes derived classes: the first text chunk of either kind.
    auto* plain = image->findChunk<PngTextChunk>();
    EXPECT_EQ(plain->keyword, "Title");
    EXPECT_EQ(plain->text, "Dawn");
    auto* packed = image->findChunk<PngCompressedTextChunk>();
    EXPECT_EQ(packed->keyword, "Comment");
    EXPECT_EQ(packed->text, "hello there");
}

TEST(PngFile, CompressedTextBombIsRefusedNotExpanded) {
    // 4 MiB of a single letter deflate to a small fraction of that, so the chunk itself is
    // unremarkable and only its expanded size is excessive.
    const Bytes bomb = concat({text("Bomb"), {0, 0}, zlibCompress(Bytes(4 << 20, 'x'))});
    auto image = load(rgbStart().chunk("zTXt", bomb).end().bytes());
    auto* packed = image->findChunk<PngCompressedTextChunk>();
    EXPECT_EQ(packed->keyword, "Bomb");
    // Only the text is given up: the file still loads and the keyword, which is not compressed, is
    // kept.
    EXPECT_TRUE(packed->text.empty());
}

TEST(PngFile, PaletteAndTransparency) {
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    auto image = load(PngFileBuilder()
                          .header(3, 1, 8, 3)
                          .chunk("PLTE", palette)
                          .chunk("tRNS", {0, 128, 255})
                          .imageData(test::PngPicture{3, 1, 8, 3, {{0, 1, 2}}})
                          .end()
                          .bytes());
    auto* plte = image->findChunk<PngPaletteChunk>();
    EXPECT_EQ(plte->count, 3u);
    // The palette is read from the header's bitmap info; the PLTE chunk itself is asked only for
    // its entry count.
    const auto& colors = image->header().bitmapInfo.colors;
    EXPECT_EQ(colors[0].red, 255);
    EXPECT_EQ(colors[0].blue, 0);
    EXPECT_EQ(colors[2].blue, 255);
    auto* trns = image->findChunk<PngTransparencyChunk>();
    EXPECT_EQ(trns->alphaTable[0], 0);
    EXPECT_EQ(trns->alphaTable[1], 128);
    // A tRNS chunk may be shorter than 256 entries; those it does not mention must be opaque, or
    // palette pixels would vanish without a reason.
    for (int i = 3; i < 256; ++i) ASSERT_EQ(trns->alphaTable[i], 255);
    EXPECT_FALSE(trns->bitTransparency); // two entries below 255
    EXPECT_EQ(image->transparencyMode(), 2);
}

TEST(PngFile, TransparencyModes) {
    // Mode 0 is no transparency, 1 a single transparent colour or palette entry, 2 alpha that
    // varies. For a palette the entries below 255 decide: {255, 0, 255} has one, and it is 0,
    // giving 1; {0, 0} has two, giving 2 although both are fully transparent. Colour types 4 and 6
    // give 2 without a tRNS chunk.
    struct Case {
        uint8_t colorType;
        Bytes trns; // empty: no chunk
        int mode;
    } cases[] = {
        {0, {}, 0},     {0, {0, 7}, 1}, {2, {}, 0}, {2, {0, 1, 0, 2, 0, 3}, 1}, {3, {}, 0}, {3, {255, 0, 255}, 1},
        {3, {0, 0}, 2}, {4, {}, 2},     {6, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.colorType) << " with " << c.trns.size() << " tRNS bytes");
        const uint8_t depth = 8;
        const auto picture = makePngPicture(2, 2, c.colorType, depth);
        PngFileBuilder b;
        b.header(2, 2, depth, c.colorType);
        // 768 bytes are 256 entries, so no 8-bit index the picture may contain falls outside the
        // palette.
        if (c.colorType == 3) b.chunk("PLTE", Bytes(768));
        if (!c.trns.empty()) b.chunk("tRNS", c.trns);
        auto image = load(b.imageData(picture).end().bytes());
        EXPECT_EQ(image->transparencyMode(), c.mode);
    }
}

TEST(PngFile, GammaAppliesToTheChunksThatFollow) {
    // 0 and 255 are fixed points of a gamma curve, so 64 is the sample that shows whether the
    // table was applied. The gAMA value 100000 stands for a gamma of 1.0, and the chunk must come
    // before the image data to affect it.
    test::PngPicture rgb{1, 1, 8, 2, {{64, 0, 255}}};
    auto image =
        load(PngFileBuilder().header(1, 1, 8, 2).chunk("gAMA", bigEndian32(100000)).imageData(rgb).end().bytes());
    // 255 x (64 / 255)^(1 / 2.2) = 136.05
    EXPECT_EQ(image->scanline(0)[2], 136);
    EXPECT_EQ(image->scanline(0)[1], 0);
    EXPECT_EQ(image->scanline(0)[0], 255);
    // The inverse table leads the converted value back to the sample it came from.
    EXPECT_EQ(image->inverseGammaTable[136], 64);
    // A gamma chunk of another size counts as 1: the tables stay a curve, not identity.
    auto odd = load(PngFileBuilder().header(1, 1, 8, 2).chunk("gAMA", {1, 2}).imageData(rgb).end().bytes());
    EXPECT_EQ(odd->findChunk<PngGammaChunk>()->value(), 1u);
}

TEST(PngFile, HeaderAccessAndAssignment) {
    PngImage empty;
    EXPECT_FALSE(empty.hasHeader());
    // Without a header the size reads as 0, while asking for the header itself throws; callers
    // that only need the size can skip hasHeader().
    EXPECT_EQ(empty.width(), 0u);
    EXPECT_THROW(empty.header(), PngHeaderMissing);

    auto image = load(pngFile(makePngPicture(5, 3, 6, 8)));
    // Declared before the chunks that are given its address, so it is destroyed after them.
    PngImage other;
    PngHeaderChunk copy(&other);
    // The source is an RGBA picture, so there are alpha values to copy besides the colour rows;
    // the two are held apart and compared separately below.
    copy.assignFrom(image->header());
    EXPECT_EQ(copy.width, 5u);
    EXPECT_EQ(Bytes(copy.imageData, copy.imageData + copy.bytesPerRow * 3),
              Bytes(image->header().imageData, image->header().imageData + copy.bytesPerRow * 3));
    EXPECT_EQ(copy.imageAlpha, image->header().imageAlpha);
    PngEndChunk end(&other);
    // An end chunk is no source for a chunk of another class, and this must raise an error rather
    // than copy nothing in silence.
    EXPECT_THROW(copy.assignFrom(end), PngNotAssignable);
    PngTimeChunk time(&other);
    EXPECT_THROW(time.assignFrom(end), PngNotAssignable);
}

// Returns the chunk as it would stand in a file: four bytes of length, four of type, the data,
// then four of CRC. The offsets 8 and 12 in the next test rest on this layout.
Bytes saveChunk(PngChunk& chunk) {
    auto stream = MemoryStream::create();
    chunk.saveToStream(*stream);
    return test::streamBytes(*stream);
}

TEST(PngFile, ChunksWriteLengthTypeDataAndCrc) {
    PngImage image;
    PngEndChunk end(&image);
    // This chunk was not read from a file, so its type is set by hand before saving; the type is
    // written out and also enters the CRC.
    end.type = {'I', 'E', 'N', 'D'};
    // The length counts only the data and is 0 here, so the CRC covers just the four letters of
    // the type.
    EXPECT_EQ(saveChunk(end), (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));

    // The header of a 2-bit picture says 2, as its rows are written with 2 bits per pixel.
    auto two = load(pngFile(makePngPicture(4, 1, 0, 2)));
    const Bytes header = saveChunk(two->header());
    // Eight bytes of length and type, then eight of width and height, bring us to the bit depth.
    EXPECT_EQ(header[8 + 8], 2);

    // A compressed text reads back as written.
    PngCompressedTextChunk z(&image);
    z.type = {'z', 'T', 'X', 't'};
    z.keyword = "Note";
    z.text = "some words";
    auto stream = test::memoryStream(saveChunk(z));
    PngCompressedTextChunk back(&image);
    // loadFromStream expects to stand at the data, past length and type. Of the whole size, 12
    // bytes are length, type and CRC, and the rest is the data's length.
    stream->seek(8);
    back.loadFromStream(*stream, z.type, static_cast<uint32_t>(stream->size() - 12));
    EXPECT_EQ(back.keyword, "Note");
    EXPECT_EQ(back.text, "some words");
}

// The method is a parameter so that a test can write one that must be refused; the stream after it
// is valid zlib in either case.
Bytes iccpChunkData(const std::string& name, uint8_t method, const Bytes& profile) {
    return concat({text(name), {0, method}, zlibCompress(profile)});
}

Bytes scan(const Bytes& file) {
    auto stream = test::memoryStream(file);
    return extractPngIccProfile(*stream);
}

TEST(PngProfileScan, FindsTheFirstProfileAndRefusesDamagedOnes) {
    // The profiles differ in length and in content, so returning the second, or both joined,
    // cannot pass for the first.
    const Bytes profile(300, 0x42), second(10, 0x17);
    // rgbStart() has already written the image data, so these profiles stand after it and the scan
    // must go on past IDAT to find them.
    EXPECT_EQ(scan(rgbStart()
                       .chunk("iCCP", iccpChunkData("sRGB", 0, profile))
                       .chunk("iCCP", iccpChunkData("b", 0, second))
                       .end()
                       .bytes()),
              profile);
    // The iCCP chunk before the image data is the usual place.
    EXPECT_EQ(scan(PngFileBuilder().header(3, 2, 8, 2).chunk("iCCP", iccpChunkData("p", 0, profile)).bytes()), profile);
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"method 1", iccpChunkData("sRGB", 1, profile)},
        {"no zero byte", text("namewithoutend")},
        {"method byte past the chunk", text(std::string("name\0", 5))},
        {"one byte", {0}},
        {"not zlib", concat({text(std::string("n\0\0", 3)), Bytes(20, 0xFF)})},
        {"profile bomb", iccpChunkData("big", 0, Bytes(17 << 20, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage gives an empty result, not an exception. In the case of the five bytes "name\0"
        // the method would be byte 5, one past the data.
        EXPECT_TRUE(scan(rgbStart().chunk("iCCP", c.data).end().bytes()).empty());
    }
    EXPECT_TRUE(scan(rgbStart().end().bytes()).empty());
    EXPECT_TRUE(scan(text("GIF89a and more bytes here")).empty());
}

TEST(PngProfileScan, LengthPastTheEndOfTheFileGivesNothing) {
    Bytes file = rgbStart().bytes();
    // Put together by hand because the length must be false. The name, the method and the zlib
    // data are all valid, so a scan that ignored the length would find a profile of 50 bytes.
    const Bytes chunkStart =
        concat({bigEndian32(0x7FFFFFF0), text("iCCP"), text(std::string("n\0\0", 3)), zlibCompress(Bytes(50, 1))});
    file.insert(file.end(), chunkStart.begin(), chunkStart.end());
    EXPECT_TRUE(scan(file).empty());
}

TEST(PngCrc, MatchesTheStandardCheckValue) {
    const Bytes digits = text("123456789");
    // pngCrc32 neither sets the starting value nor inverts the result: the caller passes all ones
    // and applies the final complement, as here.
    EXPECT_EQ(~pngCrc32(0xFFFFFFFF, digits.data(), digits.size()), 0xCBF43926u);
}

TEST(PngZlib, InflateToMemoryRoundTripsAndBoundsItsOutput) {
    const Bytes data = text(std::string(1000, 'a') + "tail");
    auto packed = deflateToMemory(data.data(), data.size(), 9);
    ASSERT_TRUE(packed.ok);
    auto unpacked = inflateToMemory(packed.bytes.data(), packed.bytes.size(), 1 << 20);
    ASSERT_TRUE(unpacked.ok);
    EXPECT_EQ(unpacked.bytes, data);
    // The data is 1000 + 4 = 1004 bytes, so this limit is one byte short. Too small a limit must
    // count as a failure, not as success with shortened output.
    auto limited = inflateToMemory(packed.bytes.data(), packed.bytes.size(), 1003);
    EXPECT_FALSE(limited.ok);
    EXPECT_FALSE(limited.error.empty());
    // A zlib stream ends in a four-byte checksum. With three bytes gone the compressed data is
    // still whole, yet a stream without its proper end must not be reported as good.
    auto truncated = inflateToMemory(packed.bytes.data(), packed.bytes.size() - 3, 1 << 20);
    EXPECT_FALSE(truncated.ok);
}

} // namespace
} // namespace zt

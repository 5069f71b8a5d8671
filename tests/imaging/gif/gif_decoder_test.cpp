/*
 * Assembles GIF files block by block and checks the pixels, stream positions and state that
 * GifDecoder derives from them. A first load() reads the header and decodes the first image; later
 * calls for further frames continue from the stream position, using the colour tables and graphic
 * control values the decoder has kept. That is why decoder and stream travel together through
 * these tests, and why the place where a call leaves the stream is checked as closely as its
 * picture. Damaged, cut or oversized input is covered too, with either a transparent frame, a
 * missing picture or an exception as the outcome.
 */
#include "imaging/gif/gif_decoder.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "imaging/pictures/picture_limits.h"
#include "tests/imaging/gif/gif_test_files.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::emittedCodes;
using test::GifBuilder;
using test::GifFrame;
using test::memoryStreamOf;
using test::opaqueColors;

// Red, green, blue and white, all with alpha 0xFF. The four differ, so a pixel's colour tells
// which index it was decoded from.
const std::vector<Color> fourColors = opaqueColors({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});

// A minimum code size of 2 covers the indices 0 to 3 only; a test with larger indices has to raise
// it. The indices may be left empty when the image data is given to the builder separately.
GifFrame frame(int width, int height, Bytes indices, int left = 0, int top = 0) {
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices = std::move(indices);
    f.lzw.minimumCodeSize = 2;
    return f;
}

// Rows are joined from top to bottom, so pixel (x, y) is found at y * width + x in the result.
std::vector<Color> pixels(Bitmap& picture) {
    std::vector<Color> out;
    for (int32_t y = 0; y < picture.height(); ++y)
        out.insert(out.end(), picture.row32(y), picture.row32(y) + picture.width());
    return out;
}

// The picture stays null when the file yields none, so tests of doubtful files check it before
// they read pixels.
struct Loaded {
    Ref<GifDecoder> decoder = GifDecoder::create();
    Ref<MemoryStream> stream;
    Ref<Bitmap> picture;
};

// Exceptions from the decoder pass through to the caller, which the tests of refused files depend
// on.
Loaded load(const Bytes& bytes) {
    Loaded l;
    l.stream = memoryStreamOf(bytes);
    l.decoder->load(*l.stream, l.picture);
    return l;
}

TEST(GifDecoder, OpenTestReadsTheHeaderAtThePosition) {
    const Bytes gif = GifBuilder().header(1, 1).trailer().bytes();
    const Bytes old = GifBuilder().header(1, 1, {}, 0, "87a").trailer().bytes();
    const Bytes other = GifBuilder().header(1, 1, {}, 0, "88a").trailer().bytes();
    auto decoder = GifDecoder::create();
    EXPECT_TRUE(decoder->isGifStream(*memoryStreamOf(gif)));
    EXPECT_TRUE(decoder->isGifStream(*memoryStreamOf(old)));
    EXPECT_FALSE(decoder->isGifStream(*memoryStreamOf(other)));
    // A GIF header takes 13 bytes, 6 for signature and version and 7 for the screen descriptor.
    // Twelve bytes are one short, although the signature is complete.
    EXPECT_FALSE(decoder->isGifStream(*memoryStreamOf(Bytes(gif.begin(), gif.begin() + 12))));

    Bytes shifted{0xAA};
    shifted.insert(shifted.end(), gif.begin(), gif.end());
    auto stream = memoryStreamOf(shifted);
    EXPECT_FALSE(decoder->isGifStream(*stream));
    stream->seek(1);
    EXPECT_TRUE(decoder->isGifStream(*stream));
    // The test of the header puts the position back, so a caller can probe a stream and then go on
    // from the same place.
    EXPECT_EQ(stream->position(), 1);
}

TEST(GifDecoder, LoadsTheFirstFrameAtItsDescriptorSize) {
    // A 5 x 4 screen with a 3 x 2 frame at (1, 1): the picture is the frame alone.
    const Bytes gif =
        GifBuilder().header(5, 4, fourColors).image(frame(3, 2, {0, 1, 2, 3, 2, 1}, 1, 1)).trailer().bytes();
    auto stream = memoryStreamOf(gif);
    // Position 7 lies in the middle of the header. Unlike isGifStream(), load() begins at the
    // start of the stream wherever the position was.
    stream->seek(7);
    Ref<Bitmap> picture;
    auto decoder = GifDecoder::create();
    decoder->load(*stream, picture);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->format(), bgra32Format);
    EXPECT_EQ(pixels(*picture),
              (std::vector<Color>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00}));
    EXPECT_EQ(decoder->screenWidth(), 5);
    EXPECT_EQ(decoder->screenHeight(), 4);
    EXPECT_EQ(decoder->frameLeft(), 1);
    EXPECT_EQ(decoder->frameTop(), 1);
    EXPECT_FALSE(decoder->animated());
    // Without a loop extension the count is 1, not 0, which is kept for the extension's own
    // special value.
    EXPECT_EQ(decoder->loopCount(), 1);
    EXPECT_FALSE(decoder->hasLoopExtension());
}

TEST(GifDecoder, FileWithoutImageGivesNoPicture) {
    Loaded l = load(GifBuilder().header(2, 2, fourColors).comment("none").trailer().bytes());
    // The comment is passed over and the trailer ends the search: the result is a null picture,
    // neither an error nor an empty bitmap of the screen's size.
    EXPECT_FALSE(l.picture);
}

TEST(GifDecoder, ColourTables) {
    GifFrame local = frame(6, 1, {0, 1, 3, 4, 7, 255});
    // Index 255 needs eight bits, more than the default code size of frame() can express.
    local.lzw.minimumCodeSize = 8;
    local.localTable = opaqueColors({0x112233, 0x445566, 0x778899, 0xAABBCC});
    // The local table of 4 entries answers transparentColor for 4 and above.
    Loaded withLocal = load(GifBuilder().header(6, 1, fourColors).image(local).trailer().bytes());
    // The local table replaces the global one: index 0 gives 0x112233 instead of red.
    EXPECT_EQ(pixels(*withLocal.picture), (std::vector<Color>{0xFF112233, 0xFF445566, 0xFFAABBCC, transparentColor,
                                                              transparentColor, transparentColor}));
    EXPECT_EQ(withLocal.decoder->localTable()->count(), 4);

    // Neither a global nor a local table: every index is transparent.
    Loaded noTable = load(GifBuilder().header(2, 1).image(frame(2, 1, {0, 1})).trailer().bytes());
    EXPECT_EQ(pixels(*noTable.picture), (std::vector<Color>{transparentColor, transparentColor}));
}

TEST(GifDecoder, InterlacedRowsComeInFourPasses) {
    // Row y holds index y % 4 and the colour of each index differs, so every row shows
    // whether it landed where it belongs.
    const int height = 19;
    // The 19 rows fall into passes of 3, 2, 5 and 9: rows 0, 8, 16, then 4 and 12, then 2, 6, 10,
    // 14, 18, then the odd rows. A wrong start or step in one pass therefore puts colours in the
    // wrong rows.
    Bytes indices;
    for (int y = 0; y < height; ++y) indices.insert(indices.end(), 2, static_cast<uint8_t>(y % 4));
    GifFrame f = frame(2, height, indices);
    f.interlaced = true;
    Loaded l = load(GifBuilder().header(2, height, fourColors).image(f).trailer().bytes());
    ASSERT_TRUE(l.picture);
    EXPECT_TRUE(l.decoder->interlaced());
    for (int y = 0; y < height; ++y) EXPECT_EQ(l.picture->row32(y)[1], fourColors[y % 4]) << "row " << y;
}

TEST(GifDecoder, Transparency) {
    struct Case {
        const char* name;
        int background;
        int graphicControlIndex; // -1: no graphic control extension; -2: one without transparency
        int transparentIndex;    // -1: nothing transparent
    };
    // A graphic control decides alone, even when it names no transparent index: background 3 then
    // has no effect. Without one, the background index counts as transparent, except when it is 0.
    const Case cases[] = {
        {"graphic control index", 0, 2, 2},
        {"graphic control without transparency", 3, -2, -1},
        {"no graphic control, background index 3", 3, -1, 3},
        {"no graphic control, background index 0", 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder b;
        b.header(4, 1, fourColors, c.background);
        // The case value -2 becomes the builder's -1, a graphic control that names no index, while
        // -1 leaves the extension out altogether.
        if (c.graphicControlIndex != -1)
            b.graphicControl(0, 0, c.graphicControlIndex == -2 ? -1 : c.graphicControlIndex);
        Loaded l = load(b.image(frame(4, 1, {0, 1, 2, 3})).trailer().bytes());
        std::vector<Color> p = pixels(*l.picture);
        for (int i = 0; i < 4; ++i) {
            // A transparent index keeps its colour bits and loses only its alpha.
            const Color expected = i == c.transparentIndex ? fourColors[i] & 0x00FFFFFF : fourColors[i];
            EXPECT_EQ(p[i], expected) << "index " << i;
        }
    }
}

TEST(GifDecoder, LoopExtension) {
    struct Case {
        const char* name;
        Bytes extension;
        bool hasLoop;
        bool animated;
        int loopCount;
    };
    // Builds an application extension: introducer, label, an 11-byte name, then a sub-block of 3
    // bytes with the kind and the count, low byte first, and a zero terminator. A count of 3 is
    // stored as 3, 0.
    auto loop = [](uint8_t kind, uint16_t count) {
        return Bytes{0x21,
                     0xFF,
                     11,
                     'N',
                     'E',
                     'T',
                     'S',
                     'C',
                     'A',
                     'P',
                     'E',
                     '2',
                     '.',
                     '0',
                     3,
                     kind,
                     static_cast<uint8_t>(count),
                     static_cast<uint8_t>(count >> 8),
                     0};
    };
    // The name alone sets hasLoop; only a sub-block of kind 1 also sets animated and the count.
    // With kind 2 the count 3 is ignored and the default 1 remains.
    const Case cases[] = {
        {"three loops", loop(1, 3), true, true, 3},
        {"0xFFFF stands for 0", loop(1, 0xFFFF), true, true, 0},
        {"sub-block of another kind", loop(2, 3), true, false, 1},
        {"other application",
         {0x21, 0xFF, 11, 'O', 'T', 'H', 'E', 'R', 'A', 'P', 'P', '1', '.', '0', 3, 1, 5, 0, 0},
         false,
         false,
         1},
        {"none", {}, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l =
            load(GifBuilder().header(1, 1, fourColors).raw(c.extension).image(frame(1, 1, {1})).trailer().bytes());
        EXPECT_EQ(l.decoder->hasLoopExtension(), c.hasLoop);
        EXPECT_EQ(l.decoder->animated(), c.animated);
        EXPECT_EQ(l.decoder->loopCount(), c.loopCount);
        ASSERT_TRUE(l.picture);
        // The image behind the extension must decode in each case, so an extension whose content
        // is ignored still has to be consumed to its end.
        EXPECT_EQ(l.picture->row32(0)[0], fourColors[1]);
    }
}

TEST(GifDecoder, LoadLeavesTheStreamBeforeTheNextFrame) {
    const GifFrame f = frame(2, 1, {1, 2});
    struct Case {
        const char* name;
        bool loopFirst;
        int images;
        bool animated;
    };
    // A looping extension already settles that the file is animated, so load() stops after the
    // first image. Without it, load() has to look for a second image to find out, and stops at
    // that image or at the trailer.
    const Case cases[] = {
        {"looping extension before the first image: just after its data", true, 2, true},
        {"second image: at its introducer", false, 2, true},
        {"single image: at the trailer", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder b;
        b.header(2, 1, fourColors);
        if (c.loopFirst) b.loopExtension(0);
        b.graphicControl(0, 10).image(f);
        // The offsets are taken while the file grows, so they stay right if the size of the
        // encoded image data changes.
        const std::size_t afterFirst = b.size();
        b.comment("between");
        const std::size_t secondBlocks = b.size();
        if (c.images == 2) b.graphicControl(0, 20).image(f);
        const std::size_t atTrailer = b.size();
        b.trailer();
        Loaded l = load(b.bytes());
        EXPECT_EQ(l.decoder->animated(), c.animated);
        // A graphic control extension is 8 bytes long: introducer, label, block size, 4 data bytes
        // and terminator. Adding 8 to where the second one starts gives the introducer of the
        // second image.
        const std::size_t expected = c.loopFirst ? afterFirst : c.images == 2 ? secondBlocks + 8 : atTrailer;
        EXPECT_EQ(l.stream->position(), static_cast<int64_t>(expected));
        // The load has read the graphic control before the second image only when it looked on.
        EXPECT_EQ(l.decoder->delay(), c.images == 2 && !c.loopFirst ? 20 : 10);
    }
}

TEST(GifDecoder, DecodesTheFollowingFramesInTurn) {
    // Frame 2 keeps the transparency of the background rule: its graphic control was read by
    // the load, before the frame search began. Frame 3's own graphic control counts.
    const Bytes gif = GifBuilder()
                          .header(2, 1, fourColors, 1)
                          .graphicControl(0, 10, 0)
                          .image(frame(2, 1, {0, 1}))
                          .graphicControl(0, 20, 2)
                          .image(frame(2, 1, {1, 2}))
                          .raw({0x00, 0x00})
                          .graphicControl(0, 30, 3)
                          .image(frame(2, 1, {3, 0}))
                          .trailer()
                          .bytes();
    Loaded l = load(gif);
    // The first graphic control names index 0, so red keeps its colour bits and loses its alpha.
    // The background index 1 stays opaque here.
    EXPECT_EQ(pixels(*l.picture), (std::vector<Color>{0x00FF0000, 0xFF00FF00}));
    Ref<Bitmap> next;
    ASSERT_TRUE(l.decoder->decodeNextFrame(*l.stream, next));
    // Now the background index 1 is the transparent one: green loses its alpha and blue stays
    // opaque, although this frame's graphic control names index 2. Its delay of 20 is reported all
    // the same.
    EXPECT_EQ(pixels(*next), (std::vector<Color>{0x0000FF00, 0xFF0000FF}));
    EXPECT_EQ(l.decoder->delay(), 20);
    // The two zero bytes in front of this frame's graphic control are stray and have to be skipped
    // to reach it.
    ASSERT_TRUE(l.decoder->decodeNextFrame(*l.stream, next));
    // Index 0 is opaque again once its frame is over.
    EXPECT_EQ(pixels(*next), (std::vector<Color>{0x00FFFFFF, 0xFFFF0000}));
    EXPECT_EQ(l.decoder->delay(), 30);
    // At the trailer the call returns false and also clears the picture, which still held the
    // third frame.
    EXPECT_FALSE(l.decoder->decodeNextFrame(*l.stream, next));
    EXPECT_FALSE(next);
}

TEST(GifDecoder, DescriptorScanPassesOverFramesAndReturnsToThem) {
    // Frames big enough that several skip-buffer fills are needed, each with its own delay.
    GifBuilder b;
    // The loop extension makes load() stop right after the first image. The first recorded
    // position is therefore the end of frame 0, which the later seeks need.
    b.header(64, 64, fourColors).loopExtension(0);
    std::vector<Bytes> frames;
    for (int i = 0; i < 6; ++i) {
        Bytes indices(64 * 64);
        // Adding i shifts each index by one from frame to frame, so decoding a neighbouring frame
        // by mistake gives a wrong colour at each checked pixel. For k = 4 the sum is 28 + 1 + i,
        // index 1 in frame 0 and 2 in frame 1.
        for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<uint8_t>((k * 7 + k / 3 + i) % 4);
        frames.push_back(indices);
        GifFrame f = frame(64, 64, indices);
        // The sizes run from 50 to 250, within the 255 bytes a sub-block can hold, so block ends
        // fall at different places in each frame.
        f.lzw.subBlockSize = 50 + i * 40;
        b.graphicControl(i % 4, 10 * (i + 1)).image(f);
    }
    Loaded l = load(b.trailer().bytes());
    std::vector<int64_t> positions{l.stream->position()};
    for (int i = 1; i < 6; ++i) {
        // The scan reads the graphic control and the descriptor and then passes over the image
        // data too, leaving the stream where decoding that frame would.
        ASSERT_TRUE(l.decoder->readNextImageDescriptor(*l.stream)) << i;
        EXPECT_EQ(l.decoder->delay(), 10 * (i + 1));
        EXPECT_EQ(l.decoder->disposalMethod(), i % 4);
        positions.push_back(l.stream->position());
    }
    EXPECT_FALSE(l.decoder->readNextImageDescriptor(*l.stream));
    // Frame i is read again from the position recorded after frame i - 1.
    for (int i : {3, 1, 5, 2}) {
        SCOPED_TRACE(i);
        // This position lies before the graphic control of frame i, so the decoder reads that
        // frame's own settings again.
        l.stream->seek(positions[i - 1]);
        Ref<Bitmap> picture;
        ASSERT_TRUE(l.decoder->decodeNextFrame(*l.stream, picture));
        for (int k : {0, 1, 2, 100, 4095}) EXPECT_EQ(pixels(*picture)[k], fourColors[frames[i][k]]);
        EXPECT_EQ(l.stream->position(), positions[i]);
    }
}

TEST(GifDecoder, DamagedImageDataLeavesATransparentFrame) {
    // A complete encoding of eight indices, cut down below to three bytes.
    const Bytes complete = test::lzwImageData({1, 2, 3, 1, 2, 3, 1, 2}, {2});
    struct Case {
        const char* name;
        Bytes data;
    };
    // With a minimum code size of 2, code 4 clears the table and 5 ends the data, so 4, 1, 2, 5
    // delivers two of the eight pixels. In the last case the codes 7 and 6 come right after a
    // clear, before either has an entry.
    const Case cases[] = {
        {"end code before the last pixel", emittedCodes(2, {4, 1, 2, 5})},
        {"data cut inside a sub-block", Bytes(complete.begin(), complete.begin() + 3)},
        {"no data at all", {}},
        {"cyclic code chain", emittedCodes(2, {4, 7, 6, 0, 6, 1, 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder b;
        b.header(4, 2, fourColors).image(frame(4, 2, {}), &c.data);
        Loaded l = load(b.bytes());
        ASSERT_TRUE(l.picture);
        // Pixels decoded before the damage are dropped as well: all eight are transparent, not
        // just the missing ones.
        EXPECT_EQ(pixels(*l.picture), std::vector<Color>(8, transparentColor));
        Ref<Bitmap> next;
        // No trailer was written, so the search for another frame runs into the end of the data
        // and must report that quietly.
        EXPECT_FALSE(l.decoder->decodeNextFrame(*l.stream, next));
    }
}

TEST(GifDecoder, HostileStructure) {
    auto decoderLoad = [](const Bytes& bytes) { return load(bytes); };
    // One pixel of index 1, lent to frames whose declared size does not fit it: 65535 x 65535
    // would ask for 4294836225 indices, a width of 0 for none.
    const Bytes data = test::lzwImageData({1}, {2});
    // A frame of 65535 x 65535 is refused before its indices are allocated.
    EXPECT_THROW(decoderLoad(GifBuilder().header(1, 1, fourColors).image(frame(65535, 65535, {}), &data).bytes()),
                 PictureSizeError);
    // A frame of width 0 has no picture; its data is passed over, so the next frame is found.
    Loaded empty = decoderLoad(
        GifBuilder().header(1, 1, fourColors).image(frame(0, 5, {}), &data).image(frame(1, 1, {2})).trailer().bytes());
    // load() does not move on to the second image by itself; the empty first frame counts as the
    // one it was asked for.
    EXPECT_FALSE(empty.picture);
    Ref<Bitmap> next;
    EXPECT_TRUE(empty.decoder->decodeNextFrame(*empty.stream, next));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->row32(0)[0], fourColors[2]);
    // A minimum code size of 12 or more has no code table: the frame stays transparent and the
    // next frame is found after its data.
    const Bytes bigCodes = Bytes{12, 1, 0, 0};
    // The four bytes are the code size 12, a sub-block holding one byte, and the terminator. The
    // block lengths are enough to pass over data that cannot be decoded.
    Loaded big = decoderLoad(
        GifBuilder().header(1, 1, fourColors).image(frame(1, 1, {}), &bigCodes).image(frame(1, 1, {3})).bytes());
    ASSERT_TRUE(big.picture);
    EXPECT_EQ(big.picture->row32(0)[0], transparentColor);
    EXPECT_TRUE(big.decoder->decodeNextFrame(*big.stream, next));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->row32(0)[0], fourColors[3]);
    // A graphic control extension cut short raises the stream error.
    EXPECT_THROW(decoderLoad(GifBuilder().header(1, 1, fourColors).raw({0x21, 0xF9, 4, 0}).bytes()), StreamReadError);
    // A comment that announces 5 bytes and holds one fails in the same way, so text that is merely
    // skipped is also checked against the end of the stream.
    EXPECT_THROW(decoderLoad(GifBuilder().header(1, 1, fourColors).raw({0x21, 0xFE, 5, 'a'}).bytes()), StreamReadError);
    // A frame outside the screen is decoded at its own size.
    Loaded outside =
        decoderLoad(GifBuilder().header(2, 2, fourColors).image(frame(3, 1, {1, 2, 3}, 60000, 60000)).bytes());
    ASSERT_TRUE(outside.picture);
    // The screen is 2 x 2 and the frame stands at (60000, 60000), yet load() neither clips it nor
    // refuses it. Clipping belongs to decodeNextFrameOnScreen().
    EXPECT_EQ(pixels(*outside.picture), (std::vector<Color>{fourColors[1], fourColors[2], fourColors[3]}));
    // Stray bytes and unknown extensions between blocks are passed over; a file without a
    // trailer ends the frame search.
    Loaded stray = decoderLoad(
        GifBuilder().header(1, 1, fourColors).raw({0x00, 0x17, 0x21, 0x99, 0x00}).image(frame(1, 1, {3})).bytes());
    // 0x00 and 0x17 belong to no block; 0x21, 0x99, 0x00 is an extension with an unknown label and
    // no sub-blocks.
    ASSERT_TRUE(stray.picture);
    EXPECT_EQ(stray.picture->row32(0)[0], fourColors[3]);
    // With no trailer to stop at, looking for a second image has taken the stream to its end.
    EXPECT_EQ(stray.stream->position(), stray.stream->size());
}

TEST(GifDecoder, EveryExtensionIsPassedOverToItsTerminator) {
    // Each extension holds an image introducer and a trailer in its sub-blocks; the frame after it
    // must be found all the same.
    const std::pair<const char*, Bytes> extensions[] = {
        // Label 0xF0: one sub-block of 3 bytes.
        {"unknown label", {0x21, 0xF0, 3, 0x2C, 0x3B, 0x21, 0}},
        // A graphic control block of 7 bytes instead of 4 (no transparency), then the terminator.
        {"graphic control of 7 bytes", {0x21, 0xF9, 7, 0, 0, 0, 0, 0x2C, 0x3B, 1, 0}},
        // A graphic control block of 4 bytes followed by a second sub-block.
        {"graphic control with a second sub-block", {0x21, 0xF9, 4, 0, 0, 0, 0, 2, 0x2C, 0x3B, 0}},
    };
    for (const auto& [name, extension] : extensions) {
        SCOPED_TRACE(name);
        Loaded l =
            load(GifBuilder().header(2, 1, fourColors).raw(extension).image(frame(2, 1, {1, 2})).trailer().bytes());
        ASSERT_TRUE(l.picture);
        EXPECT_EQ(pixels(*l.picture), (std::vector<Color>{fourColors[1], fourColors[2]}));
        // The trailer is the last byte. Standing on it shows that load() searched on after the
        // image and stopped without consuming the trailer.
        EXPECT_EQ(l.stream->position(), l.stream->size() - 1);
    }
}

TEST(GifDecoder, OnScreenDecodingKeepsTheFramesVisiblePart) {
    // A 3 x 2 screen; the second frame stands at (1, 0) and declares 5 x 4 pixels, index
    // (x + 2y) mod 4 each, so the screen shows its top-left 2 x 2.
    Bytes indices;
    // The four visible pixels, columns 0 and 1 of rows 0 and 1, get the indices 0, 1, 2 and 3, so
    // each has a colour of its own.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) indices.push_back(uint8_t((x + 2 * y) % 4));
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        GifFrame second = frame(5, 4, indices, 1, 0);
        second.interlaced = interlaced;
        // The small first frame is there for load() to take. The last one starts at column 7 of a
        // screen 3 wide, so nothing of it is visible.
        Loaded l = load(GifBuilder()
                            .header(3, 2, fourColors)
                            .image(frame(1, 1, {0}))
                            .image(second)
                            .image(frame(1, 1, {0}, 7, 0))
                            .trailer()
                            .bytes());
        Ref<Bitmap> next;
        ASSERT_TRUE(l.decoder->decodeNextFrameOnScreen(*l.stream, next));
        ASSERT_TRUE(next);
        // Clipping affects the picture only: the decoder still reports the declared width of 5,
        // while the picture is 2 wide.
        EXPECT_EQ(l.decoder->frameWidth(), 5);
        // Interlaced, the four rows are stored in the order 0, 2, 1, 3. The second visible row
        // comes third, so decoding cannot stop after the first two stored rows.
        EXPECT_EQ(pixels(*next), (std::vector<Color>{fourColors[0], fourColors[1], fourColors[2], fourColors[3]}));
        // A frame wholly outside the screen is found, with no picture.
        EXPECT_TRUE(l.decoder->decodeNextFrameOnScreen(*l.stream, next));
        EXPECT_FALSE(next);
        // True above meant that a frame was found, whether or not it had a picture; false means
        // that the file has no more frames. Callers must test both the result and the picture.
        EXPECT_FALSE(l.decoder->decodeNextFrameOnScreen(*l.stream, next));
    }
}

TEST(GifDecoder, DecodingWithoutAHeaderIsAnAssertion) {
    auto decoder = GifDecoder::create();
    auto stream = memoryStreamOf(GifBuilder().image(frame(1, 1, {0})).bytes());
    Ref<Bitmap> picture;
    // A decoder that has not read a header must not be asked for frames. This is a broken
    // precondition and raises an assertion, unlike the plain false given when the frames run out.
    EXPECT_ASSERTION(decoder->decodeNextFrame(*stream, picture), "header");
}

TEST(GifDecoder, ProgressStagesAndCancelling) {
    struct Record {
        std::vector<int> stages;
        int stopAtStage = -1;
    };
    // The lambda captures nothing and reaches its record through the context pointer, so the
    // record has to stay alive while the decoder may report.
    auto callback = [](void* context, GifDecoder*, int32_t stage, uint8_t percent, bool redraw, const Rect&,
                       const String& message, bool& go) {
        auto* record = static_cast<Record*>(context);
        record->stages.push_back(stage);
        EXPECT_LE(percent, 100);
        EXPECT_FALSE(redraw);
        EXPECT_TRUE(message.empty());
        // Only a stop writes to the flag; otherwise it keeps the value the decoder passed in, and
        // decoding goes on.
        if (stage == record->stopAtStage) go = false;
    };
    const Bytes gif = GifBuilder().header(2, 1, fourColors).image(frame(2, 1, {1, 2})).trailer().bytes();
    for (int stop : {-1, 0, 1}) {
        SCOPED_TRACE(stop);
        Record record;
        record.stopAtStage = stop;
        auto decoder = GifDecoder::create();
        decoder->setProgress(callback, &record);
        Ref<Bitmap> picture;
        decoder->load(*memoryStreamOf(gif), picture);
        // A stop at stage 0 or 1 leaves the picture null, so a cancelled load hands out no partly
        // decoded bitmap.
        EXPECT_EQ(bool(picture), stop == -1);
        // Only the size of this list is compared, so the zeros in the stopped cases do not matter.
        // A stop at stage 1 gives two entries, for the reports 0 and 1, and shows that nothing is
        // reported after the stop.
        const std::vector<int> expected = stop == -1 ? std::vector<int>{0, 1, 2} : std::vector<int>(stop + 1);
        EXPECT_EQ(record.stages.size(), expected.size());
        for (std::size_t i = 0; i < record.stages.size(); ++i) EXPECT_EQ(record.stages[i], static_cast<int>(i));
    }
}

} // namespace
} // namespace zt

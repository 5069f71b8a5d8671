/*
 * Checks the way from IDAT chunks to the stored picture and back. Reading inflates the data,
 * undoes the row filters and the Adam7 order, and stores the samples in a fixed layout with alpha
 * in a plane of its own. Inflating goes either in one call or row by row, and the two ways are
 * held against each other and against the source picture. Writing is checked by saving an image's
 * chunks and then loading or parsing them again. The filter routines are also called directly and
 * compared with a plain version of the standard's rules.
 */
#include "imaging/png/png_pixels.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "imaging/png/png_errors.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/imaging/png/png_test_files.h"

namespace zt {
namespace {

using test::makePngPicture;
using test::pngFile;
using test::PngFileBuilder;
using test::PngPicture;
using test::pngSample;

struct Format {
    uint8_t colorType;
    uint8_t depth;
};

// The fifteen pairs of colour type and bit depth the PNG standard allows: grey 0, RGB 2, palette
// 3, grey with alpha 4, RGB with alpha 6. Tests that loop over the table pick up a change to it by
// themselves.
const Format allFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                             {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

std::unique_ptr<PngImage> load(const Bytes& file) {
    return test::loadPng(file);
}

// The stored form of pixel (x, y) as the layout table gives it: packed or 8-bit levels and
// indices, blue-green-red high bytes, and the alpha plane.
void expectStoredPixel(const PngImage& image, const PngPicture& p, uint32_t x, uint32_t y) {
    const uint8_t* row = image.scanline(y);
    // Of a 16-bit sample the high byte alone is stored, so the source sample is shifted down by 8
    // before comparing.
    const int shift = p.depth == 16 ? 8 : 0;
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    switch (p.colorType) {
    case 0:
    case 3:
        if (p.depth < 8) {
            const std::size_t bit = std::size_t(x) * p.depth;
            // Samples are packed from the high bits down. Depth 2 and x = 5 give bit 10, so byte
            // 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
            ASSERT_EQ((row[bit / 8] >> (8 - p.depth - bit % 8)) & ((1 << p.depth) - 1), pngSample(p, x, y, 0));
        } else {
            ASSERT_EQ(row[x], pngSample(p, x, y, 0) >> shift);
        }
        break;
    case 4:
        ASSERT_EQ(row[x], pngSample(p, x, y, 0) >> shift);
        ASSERT_EQ(image.alphaScanline(y)[x], pngSample(p, x, y, 1) >> shift);
        break;
    default:
        // Sample c counts red, green, blue, while the row holds them reversed: red (c = 0) is at x
        // * 3 + 2 and blue at x * 3.
        for (int c = 0; c < 3; ++c) ASSERT_EQ(row[x * 3 + 2 - c], pngSample(p, x, y, c) >> shift);
        if (p.colorType == 6) {
            ASSERT_EQ(image.alphaScanline(y)[x], pngSample(p, x, y, 3) >> shift);
        }
    }
}

void expectStoredPicture(const PngImage& image, const PngPicture& p) {
    ASSERT_EQ(image.width(), p.width);
    ASSERT_EQ(image.height(), p.height);
    // A fatal assertion ends just the function it stands in, so the wrapper is needed to stop both
    // loops at the first wrong pixel.
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) ASSERT_NO_FATAL_FAILURE(expectStoredPixel(image, p, x, y));
}

Bytes paletteOf(int entries) {
    Bytes data;
    for (int i = 0; i < entries; ++i) data.insert(data.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    return data;
}

Bytes fileWithPalette(const PngPicture& p, bool interlaced = false, int filter = -1, std::size_t split = 0) {
    PngFileBuilder b;
    b.header(p.width, p.height, p.depth, p.colorType, interlaced ? 1 : 0);
    if (p.colorType == 3) b.chunk("PLTE", paletteOf(256));
    return b.imageData(p, interlaced, filter, split).end().bytes();
}

TEST(PngImageData, EveryColourTypeAndDepthDecodesIntoTheStoredLayout) {
    for (const Format& f : allFormats) {
        SCOPED_TRACE(testing::Message() << "colour type " << int(f.colorType) << " depth " << int(f.depth));
        // 13 pixels at depth 1 fill one byte and five bits of the next, and 7 rows are less than
        // one 8-row Adam7 block, so rows and passes end unevenly.
        const PngPicture p = makePngPicture(13, 7, f.colorType, f.depth);
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(interlaced ? "Adam7" : "progressive");
            auto image = load(fileWithPalette(p, interlaced));
            ASSERT_NO_FATAL_FAILURE(expectStoredPicture(*image, p));
        }
    }
}

std::unique_ptr<PngImage> loadInflating(const Bytes& file, bool whole) {
    auto stream = test::memoryStream(file);
    auto image = std::make_unique<PngImage>();
    // The flag has to be set before loading, since loading is when the data is inflated; this is
    // why the image is made here and not by load.
    image->inflateWholeData = whole;
    image->loadFromStream(*stream);
    return image;
}

// Bytes of a stored row: packed samples, 8-bit levels and indices, or blue-green-red.
std::size_t storedRowBytes(const PngPicture& p) {
    if (p.colorType == 2 || p.colorType == 6) return std::size_t(p.width) * 3;
    // Rounds up to whole bytes: 21 pixels at depth 1 take (21 + 7) / 8 = 3.
    return p.depth < 8 ? (std::size_t(p.width) * p.depth + 7) / 8 : p.width;
}

// Inflating complete data in one call must store exactly what the row-by-row reader stores.
TEST(PngImageData, WholeAndStreamingInflatingStoreTheSameBytes) {
    for (const Format& f : allFormats) {
        const PngPicture p = makePngPicture(21, 11, f.colorType, f.depth);
        for (bool interlaced : {false, true})
            for (int filter : {-1, 1, 3, 4})
                for (std::size_t split : {std::size_t(0), std::size_t(5)}) {
                    SCOPED_TRACE(testing::Message()
                                 << "colour type " << int(f.colorType) << " depth " << int(f.depth)
                                 << (interlaced ? " Adam7" : "") << " filter " << filter << " split " << split);
                    const Bytes file = fileWithPalette(p, interlaced, filter, split);
                    auto whole = loadInflating(file, true);
                    auto streamed = loadInflating(file, false);
                    // The picture check covers the whole-data result; the byte comparison below
                    // carries it over to the streamed one. Comparing bytes also reaches the unused
                    // bits at the end of a packed row, which expectStoredPixel never looks at.
                    ASSERT_NO_FATAL_FAILURE(expectStoredPicture(*whole, p));
                    for (uint32_t y = 0; y < p.height; ++y) {
                        ASSERT_EQ(Bytes(whole->scanline(y), whole->scanline(y) + storedRowBytes(p)),
                                  Bytes(streamed->scanline(y), streamed->scanline(y) + storedRowBytes(p)))
                            << "row " << y;
                        if (whole->alphaScanline(y)) {
                            ASSERT_EQ(Bytes(whole->alphaScanline(y), whole->alphaScanline(y) + p.width),
                                      Bytes(streamed->alphaScanline(y), streamed->alphaScanline(y) + p.width));
                        }
                    }
                }
    }
}

// The IDAT run of a file, the stream at its first chunk's data, and that chunk's size.
struct ImageDataRun {
    Ref<MemoryStream> stream;
    // Counts the first chunk's data only; the headers of later chunks still have to be read from
    // the stream.
    uint32_t size;
};

ImageDataRun imageDataRun(const Bytes& file) {
    // The first chunk after the header (8 + 25 bytes) is the first IDAT chunk.
    constexpr std::size_t at = 8 + 25;
    // The header chunk takes 4 length, 4 type, 13 data and 4 CRC bytes. A file with a chunk
    // between header and image data, such as a palette, does not fit this helper.
    EXPECT_EQ(std::string(file.begin() + at + 4, file.begin() + at + 8), "IDAT");
    auto stream = test::memoryStream(file);
    stream->seek(at + 8);
    // The length is big-endian. The top byte is widened first because shifting a promoted int by
    // 24 could reach its sign bit.
    return {stream, uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]};
}

Bytes rawRows(const PngPicture& p) {
    Bytes raw;
    for (const Bytes& row : p.rows) {
        // Filter type 0 stands before each row, so a 40 by 30 grey picture gives 30 * 41 = 1230
        // bytes.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    return raw;
}

TEST(PngImageData, WholeInflatingTakesTheCompleteRunAndStopsAfterIt) {
    const PngPicture p = makePngPicture(40, 30, 0, 8);
    const Bytes raw = rawRows(p);
    const Bytes file = PngFileBuilder().header(40, 30, 8, 0).imageData(p, false, 0).end().bytes();
    // The numbers are sizes of successive IDAT chunks, 0 being an empty one; 100000 is more than
    // the data has, so that chunk takes everything. The rows must come out the same for each
    // division.
    for (const std::vector<std::size_t>& sizes :
         {std::vector<std::size_t>{}, {0}, {5, 0, 0, 17, 0}, {1, 1, 1}, {100000, 0}}) {
        const Bytes split = test::withIdatSizes(file, sizes);
        ImageDataRun run = imageDataRun(split);
        const std::unique_ptr<uint8_t[]> rows = inflatePngImageDataWhole(*run.stream, run.size, raw.size());
        ASSERT_TRUE(rows);
        EXPECT_EQ(Bytes(rows.get(), rows.get() + raw.size()), raw);
        // After the run: the end chunk, 12 bytes before the file's end.
        EXPECT_EQ(run.stream->position(), int64_t(split.size()) - 12);
    }
}

// What the streaming reader alone handles leaves the stream where it stood.
TEST(PngImageData, WholeInflatingDeclinesWhatOnlyTheStreamingReaderHandles) {
    const PngPicture p = makePngPicture(40, 30, 0, 8);
    const Bytes raw = rawRows(p);
    const Bytes file = PngFileBuilder().header(40, 30, 8, 0).imageData(p, false, 0).end().bytes();

    const auto withImageData = [](const Bytes& data) {
        return PngFileBuilder().header(40, 30, 8, 0).chunk("IDAT", data).end().bytes();
    };
    Bytes longer = raw;
    // 41 more bytes make one extra row: a filter byte and 40 pixels. The case that ends early
    // drops the same amount.
    longer.resize(raw.size() + 41);
    Bytes damaged = test::zlibCompress(raw);
    damaged[damaged.size() / 2] ^= 0x55;
    Bytes badChecksum = test::zlibCompress(raw);
    // The last byte belongs to the zlib checksum, so the rows themselves would still inflate
    // correctly.
    badChecksum.back() ^= 1;
    // Without an end chunk the file's last four bytes are the CRC of its IDAT chunk, which lets a
    // case below cut into it.
    const Bytes unended = PngFileBuilder().header(40, 30, 8, 0).chunk("IDAT", test::zlibCompress(raw)).bytes();
    const std::pair<const char*, Bytes> cases[] = {
        {"data ending early", withImageData(test::zlibCompress(Bytes(raw.begin(), raw.end() - 41)))},
        {"data going on past the rows", withImageData(test::zlibCompress(longer))},
        {"damaged data", withImageData(damaged)},
        {"a wrong checksum", withImageData(badChecksum)},
        {"a file cut inside the run", Bytes(file.begin(), file.end() - 40)},
        {"a file cut inside the last chunk's CRC", Bytes(unended.begin(), unended.end() - 2)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ImageDataRun run = imageDataRun(bytes);
        const int64_t start = run.stream->position();
        EXPECT_FALSE(inflatePngImageDataWhole(*run.stream, run.size, raw.size()));
        // Declining means returning null with the stream put back, so that the row-by-row reader
        // can start from the same place.
        EXPECT_EQ(run.stream->position(), start);
    }
}

// Compressed data that fits the staging memory is read into it, and the memory is zero again
// afterwards whether the inflating succeeded or not; data that does not fit gets a buffer.
TEST(PngImageData, WholeInflatingLeavesItsStagingZero) {
    const PngPicture p = makePngPicture(40, 30, 0, 8);
    const Bytes raw = rawRows(p);
    const Bytes compressed = test::zlibCompress(raw);
    Bytes damaged = compressed;
    damaged[damaged.size() / 2] ^= 0x55;
    const Bytes* const inputs[] = {&compressed, &damaged};
    for (const Bytes* data : inputs) {
        const Bytes file =
            test::withIdatSizes(PngFileBuilder().header(40, 30, 8, 0).chunk("IDAT", *data).end().bytes(), {7, 0, 30});
        // One byte too little, an exact fit and some to spare. The chunk sizes 7, 0 and 30 above
        // make the function gather the data from several chunks.
        for (std::size_t room : {data->size() - 1, data->size(), data->size() + 100}) {
            SCOPED_TRACE(testing::Message() << (data == &damaged ? "damaged" : "intact") << " room " << room);
            ImageDataRun run = imageDataRun(file);
            Bytes staging(room);
            const std::unique_ptr<uint8_t[]> rows =
                inflatePngImageDataWhole(*run.stream, run.size, raw.size(), staging);
            // The staging starts zeroed, so with one byte too little this shows it was left zero,
            // and in the other cases that it was wiped after use.
            EXPECT_EQ(staging, Bytes(room));
            if (data == &damaged) {
                EXPECT_FALSE(rows);
                continue;
            }
            ASSERT_TRUE(rows);
            EXPECT_EQ(Bytes(rows.get(), rows.get() + raw.size()), raw);
        }
    }
}

TEST(PngImageData, SmallAdam7PicturesWithEmptyPassesDecode) {
    // Adam7's second pass starts at column 4 and the third at row 4, so sizes below 5 leave both
    // empty; a 1 by 1 picture has just the first pass. An empty pass has no bytes in the data, not
    // even filter bytes.
    for (uint32_t size : {1u, 2u, 3u, 5u}) {
        const PngPicture p = makePngPicture(size, size, 6, 8);
        auto image = load(pngFile(p, true));
        ASSERT_NO_FATAL_FAILURE(expectStoredPicture(*image, p));
    }
}

TEST(PngImageData, ManySmallIdatChunksDecodeLikeOne) {
    const PngPicture p = makePngPicture(40, 30, 2, 8);
    for (std::size_t split : {1u, 7u, 100u}) {
        auto image = load(pngFile(p, false, 4, split));
        ASSERT_NO_FATAL_FAILURE(expectStoredPicture(*image, p));
    }
}

TEST(PngImageData, EmptyIdatChunksAnywhereInTheRunAreLegal) {
    const PngPicture p = makePngPicture(40, 30, 2, 8);
    const Bytes file = pngFile(p, false, 4);
    // The picture inflates to 30 * 121 = 3630 bytes, far less than 100000, so in the last case the
    // first chunk holds all the data and an empty one follows.
    const std::pair<const char*, std::vector<std::size_t>> runs[] = {
        {"first", {0}},
        {"between two others", {10, 0}},
        {"several in a row, then a split", {5, 0, 0, 0, 17, 0}},
        {"last", {100000, 0}},
    };
    for (const auto& [name, sizes] : runs) {
        SCOPED_TRACE(name);
        auto image = load(test::withIdatSizes(file, sizes));
        ASSERT_NO_FATAL_FAILURE(expectStoredPicture(*image, p));
    }
}

TEST(PngImageData, EachFilterTypeDecodes) {
    const PngPicture p = makePngPicture(9, 6, 6, 16);
    for (int filter = 0; filter <= 4; ++filter) {
        SCOPED_TRACE(filter);
        auto image = load(pngFile(p, false, filter));
        ASSERT_NO_FATAL_FAILURE(expectStoredPicture(*image, p));
    }
}

// The filters as the PNG standard defines them, byte by byte.
Bytes unfilteredByTheStandard(uint8_t filter, Bytes row, const Bytes& previous, std::size_t offset) {
    // Works from left to right in place, so row[x - offset] is already restored when it serves as
    // left. The first offset bytes have no left neighbour and count it as 0.
    for (std::size_t x = 0; x < row.size(); ++x) {
        const int left = x >= offset ? row[x - offset] : 0;
        const int up = previous[x];
        const int upperLeft = x >= offset ? previous[x - offset] : 0;
        const int p = left + up - upperLeft;
        const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
        const int paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : upperLeft;
        // The sum for filter 3 is taken as int and cannot wrap: 200 and 100 give 150. Values other
        // than 1, 2 and 3 all end at Paeth, so callers must pass 1 to 4.
        const int predictor = filter == 1 ? left : filter == 2 ? up : filter == 3 ? (left + up) / 2 : paeth;
        row[x] = static_cast<uint8_t>(row[x] + predictor);
    }
    return row;
}

// Every filter at every pixel size the formats have, against the standard's definitions, on
// rows of extreme and varied bytes; a row that ends inside a pixel is unfiltered to its end.
TEST(PngImageData, FiltersMatchTheStandardAtEveryPixelSize) {
    // Offsets are bytes per pixel, from 1 for 8-bit grey to 8 for 16-bit RGBA. With offset 3 the
    // row lengths are 3, 21, 192 and 16; the last one ends one byte into a pixel.
    for (std::size_t offset : {1, 2, 3, 4, 6, 8})
        for (uint8_t filter = 1; filter <= 4; ++filter)
            for (std::size_t count : {offset, 7 * offset, 64 * offset, 5 * offset + 1}) {
                Bytes row(count), previous(count);
                uint32_t noise = static_cast<uint32_t>(count * 31 + filter);
                for (std::size_t x = 0; x < count; ++x) {
                    noise = noise * 1664525u + 1013904223u;
                    row[x] = x % 11 == 0 ? 255 : static_cast<uint8_t>(noise >> 24);
                    previous[x] = x % 7 == 0 ? 0 : static_cast<uint8_t>(noise >> 16);
                }
                // Unfiltering overwrites its input, so a copy is used and the filtered row stays
                // for the reference version.
                Bytes ours = row;
                unfilterPngRow(filter, ours.data(), previous.data(), count, static_cast<int>(offset));
                EXPECT_EQ(ours, unfilteredByTheStandard(filter, row, previous, offset))
                    << "filter " << int(filter) << ", offset " << offset << ", " << count << " bytes";
            }
}

// The pixel-wide paths work in blocks with the rest left over: every row length from empty past
// a few blocks, at the 3 and 4-byte pixels they serve.
TEST(PngImageData, FiltersMatchTheStandardAtEveryRowLength) {
    for (std::size_t offset : {3, 4})
        for (uint8_t filter = 1; filter <= 4; ++filter)
            for (std::size_t count = 0; count <= 100; ++count) {
                const Bytes row = test::noiseBytes(count, uint32_t(count + filter));
                const Bytes previous = test::noiseBytes(count, uint32_t(count * 3 + offset));
                Bytes ours = row;
                unfilterPngRow(filter, ours.data(), previous.data(), count, static_cast<int>(offset));
                EXPECT_EQ(ours, unfilteredByTheStandard(filter, row, previous, offset))
                    << "filter " << int(filter) << ", offset " << offset << ", " << count << " bytes";
            }
}

TEST(PngImageData, UnknownFilterTypeLeavesTheRowAsStored) {
    uint8_t row[] = {10, 20, 30, 40};
    const uint8_t previous[] = {1, 2, 3, 4};
    // The standard defines types 0 to 4; 7 is passed over without an error.
    unfilterPngRow(7, row, previous, 4, 1);
    EXPECT_EQ((std::vector<uint8_t>(row, row + 4)), (std::vector<uint8_t>{10, 20, 30, 40}));
}

TEST(PngImageData, PaethPredictorBreaksTiesTowardsLeftThenUp) {
    struct Case {
        uint8_t left, up, upperLeft, expected;
    } cases[] = {
        {10, 10, 0, 10},    // left and up tie: left
        {0, 30, 10, 30},    // up and upper-left tie: up
        {10, 20, 15, 15},   // upper-left is nearest
        {100, 50, 200, 50}, // up is nearest
        {20, 10, 10, 20},   // left is exact
    };
    for (const Case& c : cases) {
        // Offset 1: byte 0 becomes left (it adds the byte above it), byte 1 gets the predictor.
        uint8_t row[2] = {uint8_t(c.left - c.upperLeft), 0};
        // For 100, 50, 200 byte 0 is stored as 100 - 200 = 156 and restored as 156 + 200 = 100
        // modulo 256. Then p = 100 + 50 - 200 = -50, with distances 150 to left, 100 to up and 250
        // to upper-left, so 50 wins. The stored second byte is 0, so it turns into the bare
        // predictor.
        const uint8_t previous[2] = {c.upperLeft, c.up};
        unfilterPngRow(4, row, previous, 2, 1);
        EXPECT_EQ(row[0], c.left);
        EXPECT_EQ(row[1], c.expected) << int(c.left) << " " << int(c.up) << " " << int(c.upperLeft);
    }
}

TEST(PngImageData, SixteenBitRgbStoresTheHighBytes) {
    PngPicture p{1, 1, 16, 2, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}};
    auto image = load(pngFile(p));
    const uint8_t* row = image->scanline(0);
    EXPECT_EQ(row[0], 0x9A);
    EXPECT_EQ(row[1], 0x56);
    EXPECT_EQ(row[2], 0x12);
}

TEST(PngImageData, DataEndingEarlyKeepsTheRowsNotReachedZeroed) {
    // A complete zlib stream holding only the first of four rows.
    PngPicture full = makePngPicture(4, 4, 0, 8);
    PngPicture firstRow = full;
    // The header still promises four rows. A zlib stream that ends properly but too soon is
    // accepted, unlike the cut one in DamagedImageDataFails, which throws.
    firstRow.rows.resize(1);
    PngFileBuilder b;
    b.header(4, 4, 8, 0).imageData(firstRow, false, 0).end();
    auto image = load(b.bytes());
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(image->scanline(0)[x], pngSample(full, x, 0, 0));
    for (uint32_t y = 1; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(image->scanline(y)[x], 0);
}

TEST(PngImageData, DamagedImageDataFails) {
    const PngPicture p = makePngPicture(8, 8, 2, 8);
    Bytes garbage(40, 0xFF);
    EXPECT_THROW(load(PngFileBuilder().header(8, 8, 8, 2).chunk("IDAT", garbage).end().bytes()), PngInflateError);
    // The image data stops at a chunk that is not IDAT while rows are still wanted.
    const Bytes packed = test::zlibCompress(Bytes(8 * 25, 0));
    // Half a stream leaves the inflater asking for more input, and the next chunk is the end
    // chunk. That gives a different error from bytes that cannot be inflated at all.
    const Bytes half(packed.begin(), packed.begin() + packed.size() / 2);
    EXPECT_THROW(load(PngFileBuilder().header(8, 8, 8, 2).chunk("IDAT", half).end().bytes()), PngMissingImageData);
}

// The reader inflates many rows ahead; an error beyond them must still come only after every row
// before it is in the picture, as when rows are inflated one by one.
TEST(PngImageData, AnErrorAfterWholeRowsComesOnceTheyAreStored) {
    const PngPicture p = makePngPicture(64, 300, 0, 8);
    constexpr uInt goodRows = 200;
    Bytes raw;
    for (uint32_t y = 0; y < goodRows; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < 64; ++x) raw.push_back(pngSample(p, x, y, 0));
    }
    // The good rows end at a byte boundary (a sync flush); bytes that are no deflate block follow.
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    Bytes packed(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    // A sync flush writes out everything so far and aligns it to a byte without ending the stream,
    // so the inflater expects another block where the bytes appended below begin.
    ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    // The low three bits of 0xFF announce a last block of type 3, which deflate reserves, so
    // inflating fails here and not within the good rows.
    packed.insert(packed.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    auto stream = test::memoryStream(PngFileBuilder().header(64, 300, 8, 0).chunk("IDAT", packed).end().bytes());
    PngImage image;
    // The image is a local object and not made by load, because its rows are looked at after the
    // exception.
    EXPECT_THROW(image.loadFromStream(*stream), PngInflateError);
    for (uint32_t y = 0; y < goodRows; ++y)
        for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(image.scanline(y)[x], pngSample(p, x, y, 0)) << x << ", " << y;
    for (uint32_t x = 0; x < 64; ++x) EXPECT_EQ(image.scanline(goodRows)[x], 0);
}

// Writes the image's chunks after a signature, as a whole file.
Bytes saveChunks(PngImage& image) {
    auto stream = test::memoryStream({137, 80, 78, 71, 13, 10, 26, 10});
    stream->seek(8);
    for (auto& chunk : image.chunks) chunk->saveToStream(*stream);
    return test::streamBytes(*stream);
}

struct ChunkView {
    std::string type;
    Bytes data;
};

std::vector<ChunkView> chunksOf(const Bytes& file) {
    std::vector<ChunkView> out;
    // Each round moves over length, type, data and CRC: a header chunk at 8 with 13 data bytes
    // leads to 8 + 12 + 13 = 33. The length is used as it stands, so the input must be well
    // formed.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        out.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                       Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return out;
}

TEST(PngImageData, EncodingRoundTripsEveryFormatWithEveryFilterChoice) {
    for (const Format& f : allFormats) {
        SCOPED_TRACE(testing::Message() << "colour type " << int(f.colorType) << " depth " << int(f.depth));
        const PngPicture p = makePngPicture(11, 6, f.colorType, f.depth);
        for (bool interlaced : {false, true}) {
            auto original = load(fileWithPalette(p, interlaced));
            // Sets five filter bits, so that the writer has a choice for each row instead of the
            // default Sub.
            original->filters = 0x1F;
            auto copy = load(saveChunks(*original));
            const std::size_t bytes = std::size_t(original->header().bytesPerRow) * p.height;
            ASSERT_EQ(Bytes(original->header().imageData, original->header().imageData + bytes),
                      Bytes(copy->header().imageData, copy->header().imageData + bytes));
            ASSERT_EQ(original->header().imageAlpha, copy->header().imageAlpha);
            // 16-bit pictures are written as 16-bit again, although the image holds just their
            // high bytes.
            ASSERT_EQ(copy->header().bitDepth, f.depth);
        }
    }
}

TEST(PngImageData, DefaultSettingsWriteEveryRowWithTheSubFilter) {
    auto image = load(pngFile(makePngPicture(4, 4, 2, 8)));
    const auto chunks = chunksOf(saveChunks(*image));
    int idat = 0;
    for (const auto& c : chunks)
        if (c.type == "IDAT") {
            ++idat;
            // Four rows of 1 filter byte and 4 * 3 colour bytes. uncompress needs the entire
            // stream in one call, which works because there is a single IDAT chunk, as checked at
            // the end.
            uLongf length = 4 * 13;
            Bytes raw(length);
            ASSERT_EQ(uncompress(raw.data(), &length, c.data.data(), uLong(c.data.size())), Z_OK);
            ASSERT_EQ(length, 4u * 13);
            for (int y = 0; y < 4; ++y) EXPECT_EQ(raw[y * 13], 1);
        }
    EXPECT_EQ(idat, 1);
}

TEST(PngImageData, WriterSplitsImageDataAtMaxIdatSize) {
    auto image = load(pngFile(makePngPicture(200, 100, 6, 8)));
    image->maxIdatSize = 100;
    // Level 0 stores without compressing, so the output is at least 100 * 801 = 80100 bytes and
    // many chunks of 100 are sure to be needed.
    image->compressionLevel = 0;
    std::vector<std::size_t> sizes;
    for (const auto& c : chunksOf(saveChunks(*image)))
        if (c.type == "IDAT") sizes.push_back(c.data.size());
    ASSERT_GT(sizes.size(), 2u);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 100u);
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_LE(sizes.back(), 100u);
}

TEST(PngImageData, FilterChoiceScoresRepeatedBytes) {
    // Sub turns a ramp into a run of equal bytes; Up leaves it a ramp (previous row zero).
    const uint8_t raw[] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t previous[8] = {};
    uint8_t sub[8], up[8];
    // Work rows indexed by filter type. Types not asked for may be null, and slot 0 stays null
    // even when None is asked for.
    uint8_t* candidates[5] = {nullptr, sub, up, nullptr, nullptr};
    EXPECT_EQ(choosePngFilter(pngFilterSub | pngFilterUp, raw, previous, candidates, 8, 1), 1);
    // The function leaves the raw row in previous, ready for the next row. The calls below
    // therefore see a previous row equal to raw.
    EXPECT_EQ(Bytes(previous, previous + 8), Bytes(raw, raw + 8));
    EXPECT_EQ(choosePngFilter(pngFilterUp, raw, previous, candidates, 8, 1), 2);
    EXPECT_EQ(choosePngFilter(pngFilterNone, raw, previous, candidates, 8, 1), 0);
    EXPECT_EQ(choosePngFilter(0, raw, previous, candidates, 8, 1), 0);
}

} // namespace
} // namespace zt

/*
 * Generates pictures with known samples and writes them as PNG files in memory, so that a reader
 * can be checked sample by sample. A picture's raw rows are packed first, then filtered,
 * compressed and cut into chunks by a builder that appends to one byte vector in call order:
 * header, image data, end. A finished file can also be taken apart and its image data dealt out
 * anew. The remaining helpers move bytes in and out of memory streams and load an image from them.
 */
#include "tests/imaging/png/png_test_files.h"

#include <algorithm>
#include <cstdlib>

#include <zlib.h>

namespace zt::test {

namespace {

// Colour types 0 and 3, grey and palette index, fall to the last branch with one sample a pixel.
int channels(uint8_t colorType) {
    return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

// Rounds up to whole bytes: 9 pixels of one 1-bit sample give (9 + 7) / 8 = 2.
std::size_t rowBytes(const PngPicture& p, uint32_t width) {
    return (std::size_t(width) * p.depth * channels(p.colorType) + 7) / 8;
}

// Below 8 bits the value is ORed in, so the row must start zeroed and the value must fit the
// depth.
void putSample(Bytes& row, uint8_t depth, std::size_t index, uint32_t value) {
    if (depth == 16) {
        row[index * 2] = uint8_t(value >> 8);
        row[index * 2 + 1] = uint8_t(value);
    } else if (depth == 8) {
        row[index] = uint8_t(value);
    } else {
        // Samples fill a byte from the high bits down: at depth 2, index 1 starts at bit 2 and is
        // shifted left by 8 - 2 - 2 = 4.
        const std::size_t bit = index * depth;
        row[bit / 8] |= uint8_t(value << (8 - depth - bit % 8));
    }
}

// Ties go to a, then b, then c, the order a reader uses to undo the filter. For a = 10, b = 20, c
// = 15, p is 15 and c wins with distance 0.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Appends the filter byte and the filtered row.
void filterRow(Bytes& out, const Bytes& row, const Bytes& previous, int type, int bpp) {
    out.push_back(uint8_t(type));
    // Predictors come from unfiltered bytes: bpp back (a), above (b) and above a (c), with 0 left
    // of the row. previous must be as long as row.
    for (std::size_t x = 0; x < row.size(); ++x) {
        const int a = x >= std::size_t(bpp) ? row[x - bpp] : 0, b = previous[x];
        const int c = x >= std::size_t(bpp) ? previous[x - bpp] : 0;
        const int predictor = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth(a, b, c) : 0;
        // The difference wraps modulo 256: 5 - 10 is stored as 251.
        out.push_back(uint8_t(row[x] - predictor));
    }
}

// Start row and column, then row and column step: the vertical value comes first in both pairs.
struct Pass {
    uint32_t y0, x0, dy, dx;
};
const Pass passes[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                        {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

} // namespace

PngPicture makePngPicture(uint32_t width, uint32_t height, uint8_t colorType, uint8_t depth) {
    PngPicture p{width, height, depth, colorType, {}};
    const int n = channels(colorType);
    const uint32_t mask = depth == 16 ? 0xFFFF : (1u << depth) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        Bytes row(rowBytes(p, width));
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < n; ++c) {
                // The factor for 16 bits carries the value into the high byte: x = 1, y = 1, c = 0
                // gives 129, and 129 * 263 = 33927, or 0x8487.
                const uint32_t v = (x * 37 + y * 91 + c * 53 + (x * y) % 7) * (depth == 16 ? 263 : 1);
                putSample(row, depth, std::size_t(x) * n + c, v & mask);
            }
        p.rows.push_back(row);
    }
    return p;
}

uint32_t pngSample(const PngPicture& p, uint32_t x, uint32_t y, int channel) {
    const Bytes& row = p.rows[y];
    const std::size_t index = std::size_t(x) * channels(p.colorType) + channel;
    if (p.depth == 16) return uint32_t(row[index * 2]) << 8 | row[index * 2 + 1];
    if (p.depth == 8) return row[index];
    const std::size_t bit = index * p.depth;
    return (row[bit / 8] >> (8 - p.depth - bit % 8)) & ((1u << p.depth) - 1);
}

PngFileBuilder::PngFileBuilder()
    : bytes_{137, 80, 78, 71, 13, 10, 26, 10} {}

PngFileBuilder& PngFileBuilder::chunk(const std::string& type, const Bytes& data) {
    starts_.push_back(bytes_.size());
    Bytes length = bigEndian32(uint32_t(data.size()));
    bytes_.insert(bytes_.end(), length.begin(), length.end());
    bytes_.insert(bytes_.end(), type.begin(), type.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length. Four bytes of type are read here, so type
    // must have four characters.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    // zlib answers 0 for a null buffer, which an empty vector may give: empty data adds nothing.
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
    Bytes crcBytes = bigEndian32(uint32_t(crc));
    bytes_.insert(bytes_.end(), crcBytes.begin(), crcBytes.end());
    return *this;
}

PngFileBuilder& PngFileBuilder::header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                                       uint8_t interlace) {
    Bytes data = bigEndian32(width);
    Bytes h = bigEndian32(height);
    data.insert(data.end(), h.begin(), h.end());
    data.insert(data.end(), {depth, colorType, 0, 0, interlace});
    return chunk("IHDR", data);
}

PngFileBuilder& PngFileBuilder::imageData(const PngPicture& p, bool interlaced, int filter, std::size_t split) {
    // Bytes of a whole pixel, at least 1 for packed samples: 1-bit grey gives 1 / 8 = 0, raised to
    // 1; 16-bit RGBA gives 8.
    const int bpp = std::max(1, p.depth * channels(p.colorType) / 8);
    Bytes filtered;
    int rowIndex = 0;
    const auto addRow = [&](const Bytes& row, const Bytes& previous) {
        // rowIndex runs on through the interlace passes, so the turn of types does not restart
        // with a pass.
        filterRow(filtered, row, previous, filter >= 0 ? filter : rowIndex % 5, bpp);
        ++rowIndex;
    };
    if (!interlaced) {
        Bytes previous(rowBytes(p, p.width));
        for (const Bytes& row : p.rows) {
            addRow(row, previous);
            previous = row;
        }
    } else {
        for (const Pass& pass : passes) {
            // Rounds up: at width 5 the pass from column 4 in steps of 8 has (1 + 7) / 8 = 1
            // column, at width 4 none. Comparing first keeps the unsigned subtraction from
            // wrapping.
            const uint32_t n = p.width > pass.x0 ? (p.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
            if (n == 0) continue;
            // Each pass is filtered as an image of its own, so its first row has zeros above it.
            Bytes previous(rowBytes(p, n));
            for (uint32_t y = pass.y0; y < p.height; y += pass.dy) {
                Bytes row(rowBytes(p, n));
                const int nc = channels(p.colorType);
                for (uint32_t k = 0; k < n; ++k)
                    for (int c = 0; c < nc; ++c)
                        putSample(row, p.depth, std::size_t(k) * nc + c, pngSample(p, pass.x0 + k * pass.dx, y, c));
                addRow(row, previous);
                previous = row;
            }
        }
    }
    const Bytes packed = zlibCompress(filtered);
    if (split == 0) split = packed.size();
    // 10 bytes with a split of 4 become chunks of 4, 4 and 2.
    for (std::size_t at = 0; at < packed.size(); at += split)
        chunk("IDAT", Bytes(packed.begin() + at, packed.begin() + std::min(packed.size(), at + split)));
    return *this;
}

PngFileBuilder& PngFileBuilder::end() {
    return chunk("IEND", {});
}

PngFileBuilder& PngFileBuilder::corruptLastCrc() {
    bytes_.back() ^= 1;
    return *this;
}

Bytes pngFile(const PngPicture& p, bool interlaced, int filter, std::size_t split) {
    return PngFileBuilder()
        .header(p.width, p.height, p.depth, p.colorType, interlaced ? 1 : 0)
        .imageData(p, interlaced, filter, split)
        .end()
        .bytes();
}

Bytes withIdatSizes(const Bytes& file, const std::vector<std::size_t>& sizes) {
    PngFileBuilder out;
    Bytes data;
    bool inRun = false, runDone = false;
    // 8 passes the signature; 12 is the length, type and CRC around the data. Lengths are followed
    // as they stand, so the file must be well formed.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        const Bytes body(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
        at += 12 + length;
        if (type == "IDAT" && !runDone) {
            inRun = true;
            data.insert(data.end(), body.begin(), body.end());
            continue;
        }
        // The first chunk after the run sets off the rewriting, so the new IDAT chunks land in
        // front of it.
        if (inRun && !runDone) {
            runDone = true;
            std::size_t from = 0;
            for (std::size_t size : sizes) {
                // 10 bytes with sizes 4, 0, 20 give chunks of 4, 0 and 6; with size 4 alone, the
                // rest of 6 follows below.
                const std::size_t n = std::min(size, data.size() - from);
                out.chunk("IDAT", Bytes(data.begin() + long(from), data.begin() + long(from + n)));
                from += n;
            }
            if (from < data.size()) out.chunk("IDAT", Bytes(data.begin() + long(from), data.end()));
        }
        out.chunk(type, body);
    }
    return out.bytes();
}

Bytes zlibCompress(const Bytes& data) {
    // The bound is room for the worst case; compress2 then sets length to the size really used.
    uLongf length = compressBound(uLong(data.size()));
    Bytes out(length);
    compress2(out.data(), &length, data.data(), uLong(data.size()), 6);
    out.resize(length);
    return out;
}

Bytes bigEndian32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

Ref<MemoryStream> memoryStream(const Bytes& bytes) {
    Ref<MemoryStream> stream = MemoryStream::create();
    stream->writeFrom(bytes.data(), int32_t(bytes.size()) - 1, int32_t(bytes.size()));
    stream->seek(0);
    return stream;
}

std::unique_ptr<PngImage> loadPng(const Bytes& file) {
    auto image = std::make_unique<PngImage>();
    auto stream = memoryStream(file);
    image->loadFromStream(*stream);
    return image;
}

Bytes streamBytes(MemoryStream& stream) {
    return Bytes(stream.memory(), stream.memory() + stream.size());
}

} // namespace zt::test

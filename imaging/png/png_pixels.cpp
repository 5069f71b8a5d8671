#include "imaging/png/png_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/byte_order.h"
#include "foundation/streams/zlib_binding.h"
#include "imaging/imaging_constants.h"
#include "imaging/png/png_errors.h"
#include "imaging/png/png_row_kernels.h"

namespace zt {

const Adam7Pass adam7Passes[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                  {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

namespace {

constexpr PngChunkType typeIDAT{'I', 'D', 'A', 'T'};
constexpr uInt inputSize = 65535;

int channelsOf(uint8_t colorType) {
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The inflating reader across consecutive IDAT chunks. zlib decodes fastest into large buffers,
// so the reader inflates many rows at a time into a buffer of its own and hands them out as
// asked; it never inflates more than the rows still to come need, so it reads the same chunks as
// a row-by-row reader would. An error met while inflating ahead is raised only when a read reaches
// the point where it happened, so every row before it is still converted.
class ImageDataReader {
public:
    ImageDataReader(Stream& stream, uint32_t size, std::size_t wanted)
        : stream_(stream)
        , end_(stream.position() + size)
        , wanted_(wanted)
        , rows_(std::min(wanted, stagingSize)) {}
    ~ImageDataReader() {
        if (started_) callInflateEnd(&z_);
    }

    std::size_t read(uint8_t* buffer, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            if (at_ == filled_ && !refill()) break;
            const std::size_t n = std::min(count - done, filled_ - at_);
            std::memcpy(buffer + done, rows_.data() + at_, n);
            at_ += n;
            done += n;
        }
        return done;
    }

    // Leaves the stream after the CRC of the last IDAT chunk read from.
    void finish() {
        stream_.seek(end_);
        stream_.readUInt32BigEndian();
    }

private:
    static constexpr std::size_t stagingSize = std::size_t(1) << 17;

    // False when no more bytes come; raises the error that stopped the inflating.
    bool refill() {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        at_ = filled_ = 0;
        const std::size_t count = std::min(wanted_, rows_.size());
        if (count == 0) return false;
        z_.next_out = rows_.data();
        z_.avail_out = static_cast<uInt>(count);
        try {
            inflateMore();
        } catch (...) {
            failure_ = std::current_exception();
        }
        filled_ = count - z_.avail_out;
        wanted_ -= filled_;
        if (filled_ == 0 && failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return filled_ > 0;
    }

    void inflateMore() {
        while (z_.avail_out > 0 && !finished_) {
            // Empty IDAT chunks are legal anywhere in the run: only a true end of the data may
            // cut a row short.
            while (z_.avail_in == 0 && stream_.position() >= end_) nextChunk();
            if (z_.avail_in == 0) {
                const int64_t left = std::min<int64_t>(end_ - stream_.position(), inputSize);
                const int32_t got = left > 0 ? stream_.readFully(input_.data(), static_cast<int32_t>(left)) : 0;
                if (got <= 0) {
                    finished_ = true;
                    break;
                }
                z_.next_in = input_.data();
                z_.avail_in = static_cast<uInt>(got);
            }
            if (!started_) {
                z_.zalloc = zlibAlloc;
                z_.zfree = zlibFree;
                const int rc = callInflateInit(&z_, zlibVersionText(), static_cast<int>(sizeof z_));
                if (rc != Z_OK) throw PngInflateError(zError(rc));
                started_ = true;
            }
            const int rc = callInflate(&z_, Z_NO_FLUSH);
            if (rc < 0) throw PngInflateError(zError(rc));
            // The stream's end (or a dictionary request) ends the data; later reads give nothing.
            if (rc != Z_OK) finished_ = true;
        }
    }

    void nextChunk() {
        stream_.readUInt32BigEndian();
        const uint32_t length = stream_.readUInt32BigEndian();
        PngChunkType type;
        stream_.readExact(reinterpret_cast<uint8_t*>(type.data()), 4);
        if (type != typeIDAT) throw PngMissingImageData();
        end_ = stream_.position() + length;
    }

    Stream& stream_;
    int64_t end_;
    z_stream z_{};
    bool started_ = false;
    bool finished_ = false;
    std::vector<uint8_t> input_ = std::vector<uint8_t>(inputSize);
    // Bytes the rows still to be inflated need, and the inflated rows not yet handed out.
    std::size_t wanted_;
    std::vector<uint8_t> rows_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    std::exception_ptr failure_;
};

// Where a PNG row's pixels go: the stored row, the alpha row, the first column and the step
// between columns (1 for whole rows, the pass's column step for Adam7).
struct RowTarget {
    uint8_t* row;
    uint8_t* alpha;
    uint32_t column;
    uint32_t step;
};

template <int Channels, int SampleBytes, bool Gamma>
void storeColorSamples(const uint8_t* raw, uint32_t n, const RowTarget& t, const uint8_t* gamma) {
    constexpr int pixelBytes = Channels * SampleBytes;
    const auto level = [gamma](uint8_t v) { return Gamma ? gamma[v] : v; };
    uint8_t* dst = t.row + std::size_t(t.column) * 3;
    uint8_t* alpha = t.alpha ? t.alpha + t.column : nullptr;
    if constexpr (SampleBytes == 1 && !Gamma) {
        // Whole rows of 8-bit samples are only reordered.
        if (t.step == 1) {
            const PngRowKernels& kernels = pngRowKernels(hostSimdLevel());
            if constexpr (Channels == 3) return kernels.rgbToBgr(dst, raw, n);
            return kernels.rgbaToBgrAndAlpha(dst, alpha, raw, n);
        }
    }
    const std::size_t dstStep = std::size_t(t.step) * 3;
    for (uint32_t k = 0; k < n; ++k, raw += pixelBytes, dst += dstStep) {
        dst[0] = level(raw[2 * SampleBytes]);
        dst[1] = level(raw[SampleBytes]);
        dst[2] = level(raw[0]);
        if constexpr (Channels == 4) {
            *alpha = raw[3 * SampleBytes];
            alpha += t.step;
        }
    }
}

// gamma is null when the table is the identity, which spares the lookups.
template <int Channels, int SampleBytes>
void storeSamples(const uint8_t* raw, uint32_t n, const RowTarget& t, const uint8_t* gamma) {
    constexpr int pixelBytes = Channels * SampleBytes;
    if constexpr (Channels >= 3) {
        if (!gamma) return storeColorSamples<Channels, SampleBytes, false>(raw, n, t, gamma);
        return storeColorSamples<Channels, SampleBytes, true>(raw, n, t, gamma);
    } else {
        // Grey levels are stored unchanged; the palette table carries the gamma.
        uint8_t* dst = t.row + t.column;
        uint8_t* alpha = t.alpha ? t.alpha + t.column : nullptr;
        if constexpr (pixelBytes == 1)
            if (t.step == 1) return static_cast<void>(std::memcpy(dst, raw, n));
        for (uint32_t k = 0; k < n; ++k, raw += pixelBytes, dst += t.step) {
            *dst = raw[0];
            if constexpr (Channels == 2) {
                *alpha = raw[SampleBytes];
                alpha += t.step;
            }
        }
    }
}

// Packed samples below 8 bits: whole rows are copied, pass pixels OR-ed into place.
void storePacked(const uint8_t* raw, uint32_t n, const RowTarget& t, int depth, std::size_t rowBytes) {
    if (t.step == 1 && t.column == 0) {
        std::memcpy(t.row, raw, rowBytes);
        return;
    }
    const unsigned mask = (1u << depth) - 1;
    for (uint32_t k = 0; k < n; ++k) {
        const std::size_t sourceBit = std::size_t(k) * depth;
        const unsigned sample = (raw[sourceBit / 8] >> (8 - depth - sourceBit % 8)) & mask;
        const std::size_t destBit = (std::size_t(t.column) + std::size_t(k) * t.step) * depth;
        t.row[destBit / 8] |= static_cast<uint8_t>(sample << (8 - depth - destBit % 8));
    }
}

void storeRow(const PngHeaderChunk& h, const uint8_t* gamma, const uint8_t* raw, uint32_t n, const RowTarget& t,
              std::size_t rowBytes) {
    const bool wide = h.bitDepth == 16;
    switch (channelsOf(h.colorType)) {
    case 1:
        if (h.bitDepth < 8) return storePacked(raw, n, t, h.bitDepth, rowBytes);
        return wide ? storeSamples<1, 2>(raw, n, t, gamma) : storeSamples<1, 1>(raw, n, t, gamma);
    case 2:
        return wide ? storeSamples<2, 2>(raw, n, t, gamma) : storeSamples<2, 1>(raw, n, t, gamma);
    case 3:
        return wide ? storeSamples<3, 2>(raw, n, t, gamma) : storeSamples<3, 1>(raw, n, t, gamma);
    default:
        return wide ? storeSamples<4, 2>(raw, n, t, gamma) : storeSamples<4, 1>(raw, n, t, gamma);
    }
}

template <int Channels, int SampleBytes>
void loadSamples(uint8_t* raw, uint32_t n, const RowTarget& t, const uint8_t* inverse) {
    constexpr int pixelBytes = Channels * SampleBytes;
    std::memset(raw, 0, std::size_t(n) * pixelBytes);
    const uint8_t* alpha = t.alpha ? t.alpha + t.column : nullptr;
    if constexpr (Channels <= 2) {
        const uint8_t* src = t.row + t.column;
        for (uint32_t k = 0; k < n; ++k, raw += pixelBytes, src += t.step) {
            raw[0] = *src;
            if constexpr (Channels == 2) {
                raw[SampleBytes] = *alpha;
                alpha += t.step;
            }
        }
    } else {
        const uint8_t* src = t.row + std::size_t(t.column) * 3;
        const std::size_t srcStep = std::size_t(t.step) * 3;
        for (uint32_t k = 0; k < n; ++k, raw += pixelBytes, src += srcStep) {
            raw[0] = inverse[src[2]];
            raw[SampleBytes] = inverse[src[1]];
            raw[2 * SampleBytes] = inverse[src[0]];
            if constexpr (Channels == 4) {
                raw[3 * SampleBytes] = *alpha;
                alpha += t.step;
            }
        }
    }
}

void loadPacked(uint8_t* raw, uint32_t n, const RowTarget& t, int depth, std::size_t rowBytes) {
    if (t.step == 1 && t.column == 0) {
        std::memcpy(raw, t.row, rowBytes);
        return;
    }
    std::memset(raw, 0, rowBytes);
    const unsigned mask = (1u << depth) - 1;
    for (uint32_t k = 0; k < n; ++k) {
        const std::size_t sourceBit = (std::size_t(t.column) + std::size_t(k) * t.step) * depth;
        const unsigned sample = (t.row[sourceBit / 8] >> (8 - depth - sourceBit % 8)) & mask;
        const std::size_t destBit = std::size_t(k) * depth;
        raw[destBit / 8] |= static_cast<uint8_t>(sample << (8 - depth - destBit % 8));
    }
}

void loadRow(const PngHeaderChunk& h, const uint8_t* inverse, uint8_t* raw, uint32_t n, const RowTarget& t,
             std::size_t rowBytes) {
    const bool wide = h.bitDepth == 16;
    switch (channelsOf(h.colorType)) {
    case 1:
        if (h.bitDepth < 8) return loadPacked(raw, n, t, h.bitDepth, rowBytes);
        return wide ? loadSamples<1, 2>(raw, n, t, inverse) : loadSamples<1, 1>(raw, n, t, inverse);
    case 2:
        return wide ? loadSamples<2, 2>(raw, n, t, inverse) : loadSamples<2, 1>(raw, n, t, inverse);
    case 3:
        return wide ? loadSamples<3, 2>(raw, n, t, inverse) : loadSamples<3, 1>(raw, n, t, inverse);
    default:
        return wide ? loadSamples<4, 2>(raw, n, t, inverse) : loadSamples<4, 1>(raw, n, t, inverse);
    }
}

// The predictor nearest to left + up - upperLeft; ties go to left, then up.
inline uint8_t paeth(int left, int up, int upperLeft) {
    const int pa = std::abs(up - upperLeft);
    const int pb = std::abs(left - upperLeft);
    const int pc = std::abs(left + up - 2 * upperLeft);
    const int nearer = pb <= pc ? up : upperLeft;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? left : nearer);
}

// Grey pictures show their levels through the palette table, gamma applied.
void fillGreyPalette(PngHeaderChunk& h, const uint8_t* gamma) {
    const int bits = h.storedBits();
    const int top = (1 << bits) - 1;
    for (int i = 0; i <= top; ++i) {
        const uint8_t level = gamma[i * 255 / top];
        h.bitmapInfo.colors[i] = {level, level, level, 0};
    }
}

// The rows of the picture in writing and reading order: whole rows, or the Adam7 passes.
// visit(y, target, pixels) is called for every row; a false answer stops the walk.
template <typename Visit> void forEachRow(PngImage& image, const PngHeaderChunk& h, bool interlaced, Visit visit) {
    const auto rowTarget = [&](uint32_t y, uint32_t column, uint32_t step) {
        return RowTarget{image.scanline(y), image.alphaScanline(y), column, step};
    };
    if (!interlaced) {
        for (uint32_t y = 0; y < h.height; ++y)
            if (!visit(y == 0, rowTarget(y, 0, 1), h.width)) return;
        return;
    }
    for (const Adam7Pass& pass : adam7Passes) {
        const uint32_t n = adam7PassWidth(pass, h.width);
        if (pngRowBytes(h.colorType, h.bitDepth, n) == 0) continue;
        bool first = true;
        for (uint32_t y = pass.rowStart; y < h.height; y += pass.rowStep, first = false)
            if (!visit(first, rowTarget(y, pass.columnStart, pass.columnStep), n)) return;
    }
}

// Feeds bytes to deflate and writes an IDAT chunk whenever the output buffer fills.
class ImageDataWriter {
public:
    ImageDataWriter(Stream& stream, int level, uint32_t chunkSize)
        : stream_(stream)
        , output_(std::max<uint32_t>(chunkSize, 1)) {
        if (deflateInit(&z_, level) != Z_OK) throw PngInflateError(zError(Z_STREAM_ERROR));
        resetOutput();
    }
    ~ImageDataWriter() { deflateEnd(&z_); }

    void feed(const uint8_t* bytes, std::size_t count) {
        z_.next_in = const_cast<Bytef*>(bytes);
        z_.avail_in = static_cast<uInt>(count);
        while (z_.avail_in > 0) {
            deflate(&z_, Z_NO_FLUSH);
            if (z_.avail_out == 0) flushOutput();
        }
    }

    void finish() {
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            rc = deflate(&z_, Z_FINISH);
            if (z_.avail_out == 0) flushOutput();
        }
        if (z_.avail_out < output_.size()) flushOutput();
    }

private:
    void resetOutput() {
        z_.next_out = output_.data();
        z_.avail_out = static_cast<uInt>(output_.size());
    }
    void flushOutput() {
        writePngChunk(stream_, typeIDAT, output_.data(), static_cast<uint32_t>(output_.size() - z_.avail_out));
        resetOutput();
    }

    Stream& stream_;
    z_stream z_{};
    std::vector<uint8_t> output_;
};

} // namespace

std::size_t pngRowBytes(uint8_t colorType, uint8_t depth, uint32_t pixels) {
    return (std::size_t(pixels) * depth * channelsOf(colorType) + 7) / 8;
}

int pngFilterOffset(uint8_t colorType, uint8_t depth) {
    return std::max(1, depth * channelsOf(colorType) / 8);
}

uint32_t adam7PassWidth(const Adam7Pass& pass, uint32_t width) {
    return width > pass.columnStart ? (width - pass.columnStart + pass.columnStep - 1) / pass.columnStep : 0;
}

namespace {

#if defined(__SSE2__)
// Paeth over whole pixels of 3 or 4 bytes, one pixel per step in 16-bit lanes: the pixels of
// a row depend on each other only through the pixel to their left.
template <std::size_t O> void unpaethPixels(uint8_t* row, const uint8_t* previous, std::size_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    const auto load = [zero](const uint8_t* p) {
        int32_t v = 0;
        std::memcpy(&v, p, O);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
    };
    const auto absolute = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    __m128i left = zero, upperLeft = zero;
    std::size_t x = 0;
    for (; x + O <= count; x += O) {
        const __m128i up = load(previous + x);
        const __m128i towardsUp = _mm_sub_epi16(up, upperLeft);
        const __m128i towardsLeft = _mm_sub_epi16(left, upperLeft);
        const __m128i pa = absolute(towardsUp);
        const __m128i pb = absolute(towardsLeft);
        const __m128i pc = absolute(_mm_add_epi16(towardsUp, towardsLeft));
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i predictor =
            select(_mm_cmpeq_epi16(pa, smallest), left, select(_mm_cmpeq_epi16(pb, smallest), up, upperLeft));
        left = _mm_and_si128(_mm_add_epi16(load(row + x), predictor), lowBytes);
        const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(left, zero));
        std::memcpy(row + x, &bytes, O);
        upperLeft = up;
    }
    // A count that is not whole pixels ends with part of one.
    for (; x < count; ++x)
        row[x] =
            static_cast<uint8_t>(row[x] + (x >= O ? paeth(row[x - O], previous[x], previous[x - O]) : previous[x]));
}
#endif

// Sub over 3-byte pixels, the pixel to the left in three registers, so that no byte waits for
// the store of the one before. (A 4-byte access would overlap the store just made.)
void unsubPixels3(uint8_t* row, std::size_t count) {
    unsigned left0 = 0, left1 = 0, left2 = 0;
    const auto step = [&](unsigned& left, std::size_t x) { left = row[x] = static_cast<uint8_t>(row[x] + left); };
    std::size_t x = 0;
    for (; x + 3 <= count; x += 3) {
        step(left0, x);
        step(left1, x + 1);
        step(left2, x + 2);
    }
    // A count that is not whole pixels ends with part of one.
    if (x < count) step(left0, x);
    if (x + 1 < count) step(left1, x + 1);
}

#if defined(__SSE2__)
// Average works on the complements of the pixels: (a + b) div 2 is the complement of the
// rounded-up average of ~a and ~b, so with ~left carried the next ~left is that average less the
// filtered byte, two steps per pixel. Three-byte pixels go five to a block of sixteen loaded
// bytes, each pixel moved into the low lanes and its result back into place; the block's 16th
// byte is stored as it came, and the next block's bytes are loaded before the store so that no
// load waits on it.
void unaveragePixels3(uint8_t* row, const uint8_t* previous, std::size_t count) {
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i pixel = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i lastByte = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    const auto load16 = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    __m128i notLeft = ones;
    std::size_t x = 0;
    if (count >= 16) {
        __m128i raw = load16(row);
        for (;;) {
            const bool more = x + 31 <= count;
            const __m128i next = more ? load16(row + x + 15) : raw;
            const __m128i notUp = _mm_xor_si128(load16(previous + x), ones);
            __m128i notOut = _mm_andnot_si128(raw, lastByte);
            const auto step = [&]<int I>() {
                notLeft = _mm_sub_epi8(_mm_avg_epu8(notLeft, _mm_srli_si128(notUp, 3 * I)), _mm_srli_si128(raw, 3 * I));
                notOut = _mm_or_si128(notOut, _mm_slli_si128(_mm_and_si128(notLeft, pixel), 3 * I));
            };
            step.template operator()<0>();
            step.template operator()<1>();
            step.template operator()<2>();
            step.template operator()<3>();
            step.template operator()<4>();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_xor_si128(notOut, ones));
            x += 15;
            if (!more) break;
            raw = next;
        }
    }
    for (; x < count; ++x) {
        const int left = x >= 3 ? row[x - 3] : 0;
        row[x] = static_cast<uint8_t>(row[x] + (left + previous[x]) / 2);
    }
}

// Sub and Average over 4-byte pixels, the pixel to the left carried in a register (for
// Average its complement, as above).
template <bool Average> void unfilterPixels4(uint8_t* row, const uint8_t* previous, std::size_t count) {
    const __m128i ones = _mm_set1_epi8(-1);
    const auto load = [](const uint8_t* p) { return _mm_cvtsi32_si128(static_cast<int32_t>(loadUInt32(p))); };
    __m128i left = Average ? ones : _mm_setzero_si128();
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        if constexpr (Average) {
            left = _mm_sub_epi8(_mm_avg_epu8(left, _mm_xor_si128(load(previous + x), ones)), load(row + x));
            storeUInt32(row + x, ~static_cast<uint32_t>(_mm_cvtsi128_si32(left)));
        } else {
            left = _mm_add_epi8(load(row + x), left);
            storeUInt32(row + x, static_cast<uint32_t>(_mm_cvtsi128_si32(left)));
        }
    }
    for (; x < count; ++x) {
        const int leftByte = x >= 4 ? row[x - 4] : 0;
        row[x] = static_cast<uint8_t>(row[x] + (Average ? (leftByte + previous[x]) / 2 : leftByte));
    }
}
#endif

// Up has no dependence between bytes: sixteen at a time.
void unfilterUp(uint8_t* row, const uint8_t* previous, std::size_t count) {
    std::size_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= count; x += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), sum);
    }
#endif
    for (; x < count; ++x) row[x] = static_cast<uint8_t>(row[x] + previous[x]);
}

// The filters with the pixel distance known at compile time (0: taken from offset), so that
// the common distances get tight loops.
template <std::size_t O>
void unfilter(uint8_t filter, uint8_t* row, const uint8_t* previous, std::size_t count, std::size_t offset) {
    const std::size_t o = O ? O : offset;
    const std::size_t lead = std::min(o, count);
    switch (filter) {
    case 1:
        if constexpr (O == 3) return unsubPixels3(row, count);
#if defined(__SSE2__)
        if constexpr (O == 4) return unfilterPixels4<false>(row, previous, count);
#endif
        for (std::size_t x = o; x < count; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - o]);
        break;
    case 2:
        return unfilterUp(row, previous, count);
    case 3:
#if defined(__SSE2__)
        if constexpr (O == 3) return unaveragePixels3(row, previous, count);
        if constexpr (O == 4) return unfilterPixels4<true>(row, previous, count);
#endif
        for (std::size_t x = 0; x < lead; ++x) row[x] = static_cast<uint8_t>(row[x] + previous[x] / 2);
        for (std::size_t x = o; x < count; ++x) row[x] = static_cast<uint8_t>(row[x] + (row[x - o] + previous[x]) / 2);
        break;
    case 4:
#if defined(__SSE2__)
        if constexpr (O == 3 || O == 4) return unpaethPixels<O>(row, previous, count);
#endif
        for (std::size_t x = 0; x < lead; ++x) row[x] = static_cast<uint8_t>(row[x] + previous[x]);
        for (std::size_t x = o; x < count; ++x)
            row[x] = static_cast<uint8_t>(row[x] + paeth(row[x - o], previous[x], previous[x - o]));
        break;
    default:
        break;
    }
}

} // namespace

void unfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* previous, std::size_t count, int offset) {
    switch (offset) {
    case 1:
        return unfilter<1>(filter, row, previous, count, 1);
    case 3:
        return unfilter<3>(filter, row, previous, count, 3);
    case 4:
        return unfilter<4>(filter, row, previous, count, 4);
    default:
        return unfilter<0>(filter, row, previous, count, static_cast<std::size_t>(offset));
    }
}

uint8_t choosePngFilter(uint8_t filters, const uint8_t* raw, uint8_t* previous, uint8_t* const candidates[5],
                        std::size_t count, int offset) {
    const std::size_t o = static_cast<std::size_t>(offset);
    for (int t = 1; t <= 4; ++t) {
        if (!(filters & (1 << t))) continue;
        uint8_t* c = candidates[t];
        for (std::size_t x = 0; x < count; ++x) {
            const int left = x >= o ? raw[x - o] : 0;
            const int up = previous[x];
            const int upperLeft = x >= o ? previous[x - o] : 0;
            const int predictor = t == 1 ? left : t == 2 ? up : t == 3 ? (left + up) / 2 : paeth(left, up, upperLeft);
            c[x] = static_cast<uint8_t>(raw[x] - predictor);
        }
    }
    std::memcpy(previous, raw, count);
    if ((filters & 0x1F) == 0 || (filters & 0x1F) == pngFilterNone) return 0;
    uint8_t best = 0;
    std::size_t bestScore = 0;
    for (int t = 0; t <= 4; ++t) {
        if (!(filters & (1 << t))) continue;
        if ((filters & 0x1F) == (1 << t)) return static_cast<uint8_t>(t);
        const uint8_t* c = t == 0 ? previous : candidates[t];
        std::size_t score = 0;
        for (std::size_t k = 2; k < count; ++k) score += c[k] == c[k - 1] || c[k] == c[k - 2];
        if (score > bestScore) {
            best = static_cast<uint8_t>(t);
            bestScore = score;
        }
    }
    return best;
}

namespace {

// One IDAT chunk's data: where it starts in the stream and its length.
struct ImageDataPiece {
    int64_t at;
    uint32_t length;
};

// The chunks of the whole IDAT run, the first chunk's size bytes on from where the stream
// stands, and their total length; the stream is left after the CRC of the run's last chunk.
// False when a chunk ends early (a stream of unknown size is not read whole) or the data would
// grow past limit bytes (below 2 GB).
bool findImageDataRun(Stream& stream, uint32_t size, std::size_t limit, std::vector<ImageDataPiece>& pieces,
                      std::size_t& total) {
    uint32_t length = size;
    for (;;) {
        if (length > limit - total || int64_t(length) > stream.remaining()) return false;
        pieces.push_back({stream.position(), length});
        total += length;
        stream.seek(stream.position() + length);
        // The CRC, then the length and type of the next chunk: an IDAT continues the run.
        uint8_t next[12];
        const int32_t got = stream.readFully(next, 12);
        if (got < 4) return false;
        if (got < 12 || std::memcmp(next + 8, typeIDAT.data(), 4) != 0) {
            stream.seek(stream.position() - (got - 4));
            return true;
        }
        length = static_cast<uint32_t>(readBigEndianInt32At(next, 4));
    }
}

// The pieces' data one after the other into data; the stream is left where it stood.
bool readImageDataPieces(Stream& stream, const std::vector<ImageDataPiece>& pieces, uint8_t* data) {
    const int64_t end = stream.position();
    bool complete = true;
    for (const ImageDataPiece& piece : pieces) {
        stream.seek(piece.at);
        const int32_t count = static_cast<int32_t>(piece.length);
        if (stream.readFully(data, count) != count) complete = false;
        data += piece.length;
    }
    stream.seek(end);
    return complete;
}

} // namespace

std::unique_ptr<uint8_t[]> inflatePngImageDataWhole(Stream& stream, uint32_t size, std::size_t wanted,
                                                    std::span<uint8_t> staging) {
    // Deflate expands data at most about 1032 times: data too short for the rows is not inflated
    // whole.
    constexpr std::size_t largestExpansion = 1032;
    if (wanted > imaging::pngWholeInflateLimit) return nullptr;
    const int64_t start = stream.position();
    std::vector<ImageDataPiece> pieces;
    std::size_t total = 0;
    std::unique_ptr<uint8_t[]> rows;
    if (findImageDataRun(stream, size, imaging::pngWholeInflateLimit, pieces, total) &&
        wanted / largestExpansion <= total) {
        std::unique_ptr<uint8_t[]> ownData;
        if (total > staging.size()) ownData.reset(new uint8_t[total]);
        uint8_t* data = ownData ? ownData.get() : staging.data();
        const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
            libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
        if (decompressor && readImageDataPieces(stream, pieces, data)) {
            // Every byte is written when the inflating succeeds.
            rows.reset(new uint8_t[wanted]);
            std::size_t produced = 0;
            if (libdeflate_zlib_decompress(decompressor.get(), data, total, rows.get(), wanted, &produced) !=
                    LIBDEFLATE_SUCCESS ||
                produced != wanted)
                rows.reset();
        }
        if (!ownData) std::memset(data, 0, total);
    }
    if (!rows) stream.seek(start);
    return rows;
}

void decodePngImageData(PngImage& image, Stream& stream, uint32_t size) {
    PngHeaderChunk& h = image.header();
    const uint8_t* gamma = image.gammaTable.data();
    if (h.colorType == 0 || h.colorType == 4) fillGreyPalette(h, gamma);
    const uint8_t* colorGamma = image.gammaIsIdentity() ? nullptr : gamma;
    const int offset = pngFilterOffset(h.colorType, h.bitDepth);
    const std::size_t fullBytes = pngRowBytes(h.colorType, h.bitDepth, h.width);
    const bool interlaced = h.interlaceMethod == 1;
    std::size_t wanted = 0;
    forEachRow(image, h, interlaced, [&](bool, const RowTarget&, uint32_t n) {
        wanted += pngRowBytes(h.colorType, h.bitDepth, n) + 1;
        return true;
    });
    // The picture's rows, zero until image data is stored in them, can hold the compressed data
    // while it is inflated whole: that spares a buffer of fresh pages.
    const std::span<uint8_t> staging = h.imageDataWritten
                                           ? std::span<uint8_t>()
                                           : std::span<uint8_t>(h.imageData, std::size_t(h.bytesPerRow) * h.height);
    h.imageDataWritten = true;
    if (image.inflateWholeData) {
        // Each row its filter byte first, unfiltered in place against the row before it.
        if (const std::unique_ptr<uint8_t[]> rows = inflatePngImageDataWhole(stream, size, wanted, staging)) {
            const std::vector<uint8_t> zeros(fullBytes);
            const uint8_t* previous = zeros.data();
            uint8_t* row = rows.get();
            forEachRow(image, h, interlaced, [&](bool firstOfPass, const RowTarget& target, uint32_t n) {
                const std::size_t rowBytes = pngRowBytes(h.colorType, h.bitDepth, n);
                if (firstOfPass) previous = zeros.data();
                unfilterPngRow(row[0], row + 1, previous, rowBytes, offset);
                storeRow(h, colorGamma, row + 1, n, target, rowBytes);
                previous = row + 1;
                row += rowBytes + 1;
                return true;
            });
            return;
        }
    }
    ImageDataReader reader(stream, size, wanted);
    std::vector<uint8_t> current(fullBytes + 1), previous(fullBytes + 1);
    forEachRow(image, h, interlaced, [&](bool firstOfPass, const RowTarget& target, uint32_t n) {
        const std::size_t rowBytes = pngRowBytes(h.colorType, h.bitDepth, n);
        if (firstOfPass) std::fill(previous.begin(), previous.end(), 0);
        if (reader.read(current.data(), rowBytes + 1) == 0) return false;
        unfilterPngRow(current[0], current.data() + 1, previous.data() + 1, rowBytes, offset);
        storeRow(h, colorGamma, current.data() + 1, n, target, rowBytes);
        current.swap(previous);
        return true;
    });
    reader.finish();
}

void encodePngImageData(PngImage& image, Stream& stream) {
    PngHeaderChunk& h = image.header();
    const uint8_t* inverse = image.inverseGammaTable.data();
    const int offset = pngFilterOffset(h.colorType, h.bitDepth);
    const std::size_t fullBytes = pngRowBytes(h.colorType, h.bitDepth, h.width);
    std::vector<uint8_t> raw(fullBytes), previous(fullBytes);
    std::vector<uint8_t> candidateBytes[5];
    uint8_t* candidates[5] = {};
    for (int t = 1; t <= 4; ++t)
        if (image.filters & (1 << t)) {
            candidateBytes[t].resize(fullBytes);
            candidates[t] = candidateBytes[t].data();
        }
    ImageDataWriter writer(stream, image.compressionLevel, image.maxIdatSize);
    forEachRow(image, h, image.interlaceMethod == 1, [&](bool firstOfPass, const RowTarget& target, uint32_t n) {
        const std::size_t rowBytes = pngRowBytes(h.colorType, h.bitDepth, n);
        if (firstOfPass) std::fill(previous.begin(), previous.end(), 0);
        loadRow(h, inverse, raw.data(), n, target, rowBytes);
        const uint8_t filter =
            choosePngFilter(image.filters, raw.data(), previous.data(), candidates, rowBytes, offset);
        writer.feed(&filter, 1);
        writer.feed(filter == 0 ? previous.data() : candidates[filter], rowBytes);
        return true;
    });
    writer.finish();
}

bool PngImageDataChunk::loadFromStream(Stream& stream, const PngChunkType&, uint32_t count) {
    decodePngImageData(*owner, stream, count);
    return true;
}

bool PngImageDataChunk::saveToStream(Stream& stream) {
    encodePngImageData(*owner, stream);
    return true;
}

} // namespace zt

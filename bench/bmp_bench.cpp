// Loading a 1920 x 1080 BMP file from memory into a picture, against a plain memcpy of its pixel
// bytes: the decoder's overhead over moving the bytes once.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/ratio_reporter.h"
#include "foundation/core/modules.h"
#include "foundation/streams/stream.h"
#include "imaging/bmp/bmp_decoder.h"
#include "imaging/modules.h"

namespace {

constexpr int32_t width = 1920;
constexpr int32_t height = 1080;
// The file header and the info header. No palette follows at 24 or 32 bits, so the pixels start
// right here.
constexpr uint32_t headersSize = 14 + 40;

// Writes the low byte first, as BMP needs: 0x4D42 in two bytes comes out as 0x42, 0x4D, the
// letters "BM".
void put(zt::Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bottom-up BMP file of the given depth with varied pixel bytes.
zt::Bytes bmpFile(uint16_t bits) {
    // Rows are padded to 4 bytes. At 24 bits a row is 46080 bits, or 5760 bytes, which needs no
    // padding; 1080 rows make 6220800 bytes.
    const uint32_t pixelBytes = (bits * width + 31) / 32 * 4 * height;
    zt::Bytes out;
    put(out, 0x4D42, 2);
    put(out, headersSize + pixelBytes, 4);
    put(out, 0, 4);
    put(out, headersSize, 4);
    // A positive height marks the rows as stored bottom-up.
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) put(out, v, 4);
    put(out, 1, 2);
    put(out, bits, 2);
    for (uint32_t v : {0u, pixelBytes, 2835u, 2835u, 0u, 0u}) put(out, v, 4);
    // The second term shifts the pattern every 4096 bytes; without it the bytes would repeat every
    // 256.
    for (uint32_t i = 0; i < pixelBytes; ++i) out.push_back(static_cast<uint8_t>(i * 7 + i / 4096));
    return out;
}

zt::Ref<zt::MemoryStream> streamOf(const zt::Bytes& bytes) {
    zt::Ref<zt::MemoryStream> stream = zt::MemoryStream::create();
    stream->writeFrom(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, static_cast<int32_t>(bytes.size()));
    return stream;
}

void ours(benchmark::State& state, uint16_t bits) {
    zt::Ref<zt::MemoryStream> stream = streamOf(bmpFile(bits));
    for (auto _ : state) {
        // Decoding moves the position, so each round starts by rewinding. The picture is released
        // at the end of each round, so its allocation and release are timed too.
        stream->seek(0);
        zt::Ref<zt::Bitmap> picture = zt::decodeBmpFile(*stream, false);
        benchmark::DoNotOptimize(picture.get());
    }
}

void memcpyPixels(benchmark::State& state, uint16_t bits) {
    const zt::Bytes file = bmpFile(bits);
    // Leaves out the headers, so that only pixel bytes are copied.
    zt::Bytes target(file.size() - headersSize);
    for (auto _ : state) {
        std::memcpy(target.data(), file.data() + headersSize, target.size());
        benchmark::DoNotOptimize(target.data());
        // Makes the copied bytes count as used; otherwise the compiler could drop the copy.
        benchmark::ClobberMemory();
    }
}

} // namespace

// The capture name becomes part of the benchmark's name, "ours/bgr24", which the table in main
// must repeat exactly.
BENCHMARK_CAPTURE(ours, bgr24, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpyPixels, bgr24, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, bgra32, 32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpyPixels, bgra32, 32)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules};
    const int result = zt::bench::runWithRatios(argc, argv,
                                                {{"ours/bgr24", "memcpyPixels/bgr24", "BMP 24-bit load"},
                                                 {"ours/bgra32", "memcpyPixels/bgra32", "BMP 32-bit load"}});
    return result;
}

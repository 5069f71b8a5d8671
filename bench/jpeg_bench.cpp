// Loading a 1920 x 1080 JPEG through the JPEG loader to a BGR picture against libjpeg-turbo's own decode
// of the same bytes to BGR with the same (default) settings. The file is written by libjpeg here
// at quality 90.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/streams/stream.h"
#include "imaging/jpeg/jpeg_loader.h"
#include "imaging/modules.h"
#include "imaging/pictures/row_image.h"

// After our headers: libjpeg defines TRUE and FALSE as macros.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

// Smooth gradients with a little noise, as in a photograph.
std::vector<uint8_t> makeFile() {
    std::vector<uint8_t> pixels(std::size_t(width) * height * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double v = 128 + 60 * std::sin(x * 0.004 + c) + 50 * std::cos(y * 0.006 - c * 0.7);
                pixels[(std::size_t(y) * width + x) * 3 + c] =
                    uint8_t(std::clamp(v + int(noise >> 29) - 4, 0.0, 255.0));
            }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[std::size_t(info.next_scanline) * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> file(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return file;
}

const std::vector<uint8_t>& file() {
    static const std::vector<uint8_t> bytes = makeFile();
    return bytes;
}

zt::Ref<zt::MemoryStream> fileStream() {
    zt::Ref<zt::MemoryStream> stream = zt::MemoryStream::create();
    stream->writeFrom(file().data(), int32_t(file().size()), int32_t(file().size()));
    return stream;
}

// What libjpeg gives on its own: BGR rows in one buffer.
void decodeWithLibjpeg(std::vector<uint8_t>& out) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file().data(), file().size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 3;
    out.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = &out[(info.output_scanline + i) * stride];
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// Loading and the first full-size request: header, memory copy, decode.
zt::Ref<zt::ImageSource> loadOurs(zt::MemoryStream& stream, zt::Image*& picture) {
    stream.seek(0);
    zt::Ref<zt::ImageSource> source = zt::loadJpegImage(&stream, u"bench.jpg", false, {});
    picture = source ? source->level(0, nullptr, nullptr) : nullptr;
    return source;
}

void ours(benchmark::State& state) {
    auto stream = fileStream();
    for (auto _ : state) {
        zt::Image* picture = nullptr;
        zt::Ref<zt::ImageSource> source = loadOurs(*stream, picture);
        if (!picture) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(picture);
    }
}

void libjpeg(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh picture per decode, as ours makes one.
        std::vector<uint8_t> out;
        decodeWithLibjpeg(out);
        benchmark::DoNotOptimize(out.data());
    }
}

// Both must give the same pixels before their speed means anything.
bool sameResult() {
    auto stream = fileStream();
    zt::Image* image = nullptr;
    zt::Ref<zt::ImageSource> source = loadOurs(*stream, image);
    auto* picture = dynamic_cast<zt::RowImage*>(image);
    if (!picture) return false;
    std::vector<uint8_t> theirs;
    decodeWithLibjpeg(theirs);
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        if (std::memcmp(picture->row(y), &theirs[y * rowBytes], rowBytes) != 0) return false;
    return true;
}

} // namespace

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(libjpeg)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules};
    if (!sameResult()) {
        std::fprintf(stderr, "jpeg_bench: decoders disagree\n");
        return 1;
    }
    const int result = zt::bench::runWithRatios(argc, argv, {{"ours", "libjpeg", "JPEG load 1920x1080"}});
    return result;
}

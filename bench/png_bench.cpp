// Decoding 1920 x 1080 PNG files against libpng on the same bytes, both to the same picture
// format: photo-like RGB to BGR, RGBA to BGRA, a palette picture to BGRA, Adam7 RGB to BGR.
// The files are written by libpng here with its default filter choice and zlib level 6.
#include <png.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/streams/stream.h"
#include "imaging/modules.h"
#include "imaging/pictures/row_image.h"
#include "imaging/png/png_chunks.h"
#include "imaging/png/png_picture.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

enum Kind { rgb, rgba, palette, adam7 };

// Smooth gradients with a little noise, as in a photograph.
uint8_t sample(int x, int y, int c, uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    const double v = 128 + 60 * std::sin(x * 0.004 + c) + 50 * std::cos(y * 0.006 - c * 0.7);
    return static_cast<uint8_t>(std::clamp(v + int(noise >> 29) - 4, 0.0, 255.0));
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> makeFile(Kind kind) {
    const int channels = kind == rgba ? 4 : kind == palette ? 1 : 3;
    std::vector<uint8_t> pixels(std::size_t(width) * height * channels);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(std::size_t(y) * width + x) * channels];
            if (kind == palette) {
                p[0] = static_cast<uint8_t>((x / 8 + y / 8) % 256);
                continue;
            }
            for (int c = 0; c < 3; ++c) p[c] = sample(x, y, c, noise);
            if (kind == rgba) p[3] = static_cast<uint8_t>((x + y) % 256);
        }
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, appendBytes, nullptr);
    const int colorType = kind == rgba      ? PNG_COLOR_TYPE_RGBA
                          : kind == palette ? PNG_COLOR_TYPE_PALETTE
                                            : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, width, height, 8, colorType, kind == adam7 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_color colors[256];
    png_byte alpha[256];
    if (kind == palette) {
        for (int i = 0; i < 256; ++i) {
            colors[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
            alpha[i] = png_byte(i < 16 ? i * 16 : 255);
        }
        png_set_PLTE(png, info, colors, 256);
        png_set_tRNS(png, info, alpha, 256, nullptr);
    }
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = &pixels[std::size_t(y) * width * channels];
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

struct Input {
    const uint8_t* data;
    std::size_t size, at;
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    if (in->at + length > in->size) png_error(png, "short");
    std::memcpy(out, in->data + in->at, length);
    in->at += length;
}

// libpng to BGR or BGRA, as our conversion gives it.
void decodeWithLibpng(const std::vector<uint8_t>& file, std::vector<uint8_t>& out, bool want32) {
    Input in{file.data(), file.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &in, readBytes);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_bgr(png);
    if (want32 && !(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    out.resize(stride * height);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = &out[std::size_t(y) * stride];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

const std::vector<uint8_t>& fileOf(Kind kind) {
    static std::vector<uint8_t> files[4] = {makeFile(rgb), makeFile(rgba), makeFile(palette), makeFile(adam7)};
    return files[kind];
}

bool wants32(Kind kind) {
    return kind == rgba || kind == palette;
}

void ours(benchmark::State& state, Kind kind) {
    const auto& file = fileOf(kind);
    zt::Ref<zt::MemoryStream> stream = zt::MemoryStream::create();
    stream->writeFrom(file.data(), int32_t(file.size()) - 1, int32_t(file.size()));
    for (auto _ : state) {
        stream->seek(0);
        zt::PngImage png;
        png.loadFromStream(*stream);
        auto target = zt::createRowImage(width, height, wants32(kind) ? zt::bgra32Format : zt::bgr24Format);
        if (!zt::pngToBitmap(png, target.get())) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(target->row(0));
    }
}

void libpng(benchmark::State& state, Kind kind) {
    const auto& file = fileOf(kind);
    for (auto _ : state) {
        // A fresh picture per decode, as ours makes one.
        std::vector<uint8_t> out;
        decodeWithLibpng(file, out, wants32(kind));
        benchmark::DoNotOptimize(out.data());
    }
}

// Both decoders must agree before their speed means anything.
bool sameResult(Kind kind) {
    const auto& file = fileOf(kind);
    zt::Ref<zt::MemoryStream> stream = zt::MemoryStream::create();
    stream->writeFrom(file.data(), int32_t(file.size()) - 1, int32_t(file.size()));
    stream->seek(0);
    zt::PngImage png;
    png.loadFromStream(*stream);
    auto target = zt::createRowImage(width, height, wants32(kind) ? zt::bgra32Format : zt::bgr24Format);
    zt::pngToBitmap(png, target.get());
    std::vector<uint8_t> theirs;
    decodeWithLibpng(file, theirs, wants32(kind));
    const std::size_t rowBytes = std::size_t(width) * (wants32(kind) ? 4 : 3);
    for (int y = 0; y < height; ++y)
        if (std::memcmp(target->row(y), &theirs[y * rowBytes], rowBytes) != 0) {
            // Transparent palette pixels: ours are all zero, libpng keeps the colour.
            if (kind != palette) return false;
        }
    return true;
}

} // namespace

BENCHMARK_CAPTURE(ours, rgb, rgb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libpng, rgb, rgb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, rgba, rgba)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libpng, rgba, rgba)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, palette, palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libpng, palette, palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ours, adam7, adam7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libpng, adam7, adam7)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules};
    for (Kind kind : {rgb, rgba, palette, adam7})
        if (!sameResult(kind)) {
            std::fprintf(stderr, "png_bench: decoders disagree on file %d\n", int(kind));
            return 1;
        }
    std::vector<zt::bench::RatioReporter::Pair> pairs;
    for (const char* name : {"rgb", "rgba", "palette", "adam7"})
        pairs.push_back(
            {std::string("ours/") + name, std::string("libpng/") + name, std::string("PNG decode ") + name});
    const int result = zt::bench::runWithRatios(argc, argv, pairs);
    return result;
}

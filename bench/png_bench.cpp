// Decoding 1920 x 1080 PNG files against libpng on the same bytes, both to the same picture
// format: photo-like RGB to BGR, RGBA to BGRA, a palette picture to BGRA, Adam7 RGB to BGR.
// The files are written by libpng here with its default filter choice and zlib level 6.
#include <png.h>

#include <cmath>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/streams/stream.h"
#include "imaging/modules.h"
#include "imaging/pictures/row_image.h"
#include "imaging/png/png_chunks.h"
#include "imaging/png/png_picture.h"
#include "tests/imaging/png/libpng_reference.h"

namespace {

// Builds four PNG files in memory with libpng, checks that both decoders agree on each, then times
// them. fileOf creates the files on its first call and keeps them, so the check in main also moves
// encoding out of the timed part. Kind runs through everything: it picks the pixel layout and
// colour type in makeFile, the file in fileOf and, through wants32, the output format of both
// decoders. main stops with exit code 1 at the first file they disagree on.
constexpr int width = 1920;
constexpr int height = 1080;

// The values index the array in fileOf, so its order must follow this one; main also prints them
// as the file number.
enum Kind { rgb, rgba, palette, adam7 };

// Smooth gradients with a little noise, as in a photograph.
uint8_t sample(int x, int y, int c, uint32_t& noise) {
    // Unsigned arithmetic wraps, which keeps the sequence well defined. The caller's noise is
    // advanced on each call, so neighbouring samples differ.
    noise = noise * 1664525u + 1013904223u;
    const double v = 128 + 60 * std::sin(x * 0.004 + c) + 50 * std::cos(y * 0.006 - c * 0.7);
    // The top three bits give 0 to 7, less 4 a shift of -4 to 3. The waves stay within 128 plus or
    // minus 110, so values lie between 14 and 241.
    return static_cast<uint8_t>(std::clamp(v + int(noise >> 29) - 4, 0.0, 255.0));
}

// libpng calls this for each piece of output; the io pointer is the vector given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> makeFile(Kind kind) {
    const int channels = kind == rgba ? 4 : kind == palette ? 1 : 3;
    std::vector<uint8_t> pixels(std::size_t(width) * height * channels);
    // The fixed start value makes each run encode the same pixels.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(std::size_t(y) * width + x) * channels];
            if (kind == palette) {
                // Squares of 8 x 8 pixels share an index that grows along both axes: x = 100, y =
                // 50 gives 12 + 6 = 18. The largest sum, 239 + 134 = 373, wraps to 117.
                p[0] = static_cast<uint8_t>((x / 8 + y / 8) % 256);
                continue;
            }
            for (int c = 0; c < 3; ++c) p[c] = sample(x, y, c, noise);
            // Alpha runs through 0 to 255 along both axes, so fully transparent pixels occur too.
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
            // The first 16 entries rise from alpha 0 to 240 in steps of 16 and the rest are
            // opaque. This transparency is why wants32 asks for four bytes per pixel for the
            // palette file.
            alpha[i] = png_byte(i < 16 ? i * 16 : 255);
        }
        png_set_PLTE(png, info, colors, 256);
        png_set_tRNS(png, info, alpha, 256, nullptr);
    }
    std::vector<png_bytep> rows(height);
    // The row pointers refer into pixels, which must stay alive and unmoved until png_write_png
    // has returned.
    for (int y = 0; y < height; ++y) rows[y] = &pixels[std::size_t(y) * width * channels];
    png_set_rows(png, info, rows.data());
    // Writes header, image data and end in one call. For Adam7 libpng picks the pixels of each
    // pass out of the same full rows.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

const std::vector<uint8_t>& fileOf(Kind kind) {
    // The first call encodes all four files, whichever kind is asked for. The array is static, so
    // the returned references stay valid.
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
        // Loading moves the stream position, so each iteration has to start again at the
        // beginning.
        stream->seek(0);
        zt::PngImage png;
        png.loadFromStream(*stream);
        // The target is made inside the loop, so its allocation is timed, as is that of the vector
        // on the libpng side.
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
        out = zt::test::readWithLibpng(file, wants32(kind));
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
    const std::vector<uint8_t> theirs = zt::test::readWithLibpng(file, wants32(kind));
    // The reference pixels are packed without row padding: in a three-byte format x = 1, y = 1
    // starts at (1920 + 1) * 3 = 5763. The target is addressed through row(y), so its stride does
    // not matter here.
    const int pixelBytes = wants32(kind) ? 4 : 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!zt::test::sameVisiblePixel(target->row(y) + x * pixelBytes,
                                            &theirs[(std::size_t(y) * width + x) * pixelBytes], wants32(kind)))
                return false;
    return true;
}

} // namespace

// The second argument names the case and the third is the Kind passed on, so this one is
// registered as "ours/rgb".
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
    // Runs before any benchmark, so a speed is never reported for decoders that give different
    // pictures.
    for (Kind kind : {rgb, rgba, palette, adam7})
        if (!sameResult(kind)) {
            std::fprintf(stderr, "png_bench: decoders disagree on file %d\n", int(kind));
            return 1;
        }
    std::vector<zt::bench::RatioReporter::Pair> pairs;
    // The names joined here must match the case names in the BENCHMARK_CAPTURE lines; a new kind
    // needs an entry in both places.
    for (const char* name : {"rgb", "rgba", "palette", "adam7"})
        pairs.push_back(
            {std::string("ours/") + name, std::string("libpng/") + name, std::string("PNG decode ") + name});
    const int result = zt::bench::runWithRatios(argc, argv, pairs);
    return result;
}

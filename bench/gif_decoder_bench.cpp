// Decoding an animation of 30 frames at 640 x 360 against giflib on the same bytes: our decoder
// frame by frame, giflib's DGifSlurp with its indices turned into colours; both composed onto one
// canvas by the same code.
#include <gif_lib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/core/modules.h"
#include "foundation/streams/stream.h"
#include "imaging/gif/gif_decoder.h"
#include "imaging/modules.h"

namespace {

// Encodes one synthetic animation in memory with giflib, then times two decoders on those bytes.
// makeAnimation runs once behind animation(), so both benchmarks read the same static buffer. Each
// side turns a frame into rows of 32-bit pixels and hands them to compose, which draws on a canvas
// that is kept, uncleared, from one iteration to the next. A frame count other than frameCount
// marks the run as an error, so neither side can look fast by decoding less.
constexpr int width = 640;
constexpr int height = 360;
constexpr int frameCount = 30;

struct Output {
    std::vector<uint8_t> bytes;
};

// giflib's write callback finds its Output through UserData, the pointer given to EGifOpen.
// Returning n reports the whole block as taken; a smaller count would mean a failed write.
int writeBytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Output*>(gif->UserData);
    out->bytes.insert(out->bytes.end(), data, data + n);
    return n;
}

void check(int result) {
    if (result != GIF_OK) throw std::runtime_error("giflib could not write the benchmark file");
}

// A moving pattern of smooth bands with a little dither, as screen recordings and rendered
// animations have: each frame differs everywhere, with a transparent index in use.
std::vector<uint8_t> makeAnimation() {
    Output out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeBytes, &error);
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colors);
    // Selects the GIF89a signature, which the graphics control extensions below belong to. It has
    // to come before EGifPutScreenDesc, which writes the signature out.
    EGifSetGifVersion(gif, true);
    check(EGifPutScreenDesc(gif, width, height, 8, 0, map));
    // Sub-block number 1 followed by a 16-bit little-endian repeat count; 0 means repeat for ever.
    const GifByteType loop[3] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
    check(EGifPutExtensionBlock(gif, 3, loop));
    check(EGifPutExtensionTrailer(gif));
    std::vector<GifPixelType> line(width);
    for (int t = 0; t < frameCount; ++t) {
        // Frames stay in place after display, so compositing never has to restore an area. The
        // delay of 4 is in hundredths of a second, and index 255 is the transparent one.
        GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, 4, 255};
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension));
        check(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The sum passes 255 and wraps in the mask below. At x = 236, y = 250, t = 0 it is
                // 47 + 208 + 0 = 255, a transparent pixel; one frame later it is 48 + 208 = 256,
                // which wraps to index 0.
                const int band = (x + t * 6) / 5 + (y * y) / 300 + ((x * 7 + y * 13 + t) % 11 == 0 ? 3 : 0);
                line[x] = static_cast<GifPixelType>(band & 255);
            }
            check(EGifPutLine(gif, line.data(), width));
        }
    }
    // Closing appends the GIF trailer through writeBytes, so out.bytes is complete only after this
    // call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out.bytes;
}

const std::vector<uint8_t>& animation() {
    static const std::vector<uint8_t> bytes = makeAnimation();
    return bytes;
}

// The compositing both sides share: opaque pixels of the frame land on the canvas, transparent
// ones leave what the previous frames put there.
template <typename RowOf> void compose(std::vector<uint32_t>& canvas, RowOf rowOf, int left, int top, int w, int h) {
    // Rows and columns past the right and bottom edges are cut off. left and top must not be
    // negative, as nothing here clips on those sides.
    for (int y = 0; y < h && top + y < height; ++y) {
        const uint32_t* source = rowOf(y);
        uint32_t* dest = canvas.data() + static_cast<std::size_t>(top + y) * width + left;
        const int n = std::min(w, width - left);
        for (int x = 0; x < n; ++x)
            if (source[x] >> 24) dest[x] = source[x];
    }
}

void ourDecoder(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = animation();
    auto stream = zt::MemoryStream::create();
    stream->writeFrom(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, static_cast<int32_t>(bytes.size()));
    std::vector<uint32_t> canvas(static_cast<std::size_t>(width) * height);
    for (auto _ : state) {
        auto decoder = zt::GifDecoder::create();
        zt::Ref<zt::Bitmap> picture;
        decoder->load(*stream, picture);
        int frames = 0;
        // load already delivers the first frame, so the body runs before decodeNextFrame is asked
        // for another.
        do {
            compose(
                canvas, [&](int y) { return picture->row32(y); }, decoder->frameLeft(), decoder->frameTop(),
                picture->width(), picture->height());
            ++frames;
        } while (decoder->decodeNextFrame(*stream, picture));
        if (frames != frameCount) state.SkipWithError("wrong frame count");
        benchmark::DoNotOptimize(canvas.data());
    }
}

struct Input {
    const uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// Near the end of the data this hands over only what is left: with 100 bytes remaining, a request
// for 256 returns 100. position never passes size, so the unsigned subtraction cannot wrap.
int readBytes(GifFileType* gif, GifByteType* data, int n) {
    auto* in = static_cast<Input*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(n, in->size - in->position);
    std::memcpy(data, in->data + in->position, count);
    in->position += count;
    return static_cast<int>(count);
}

void giflibDecoder(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = animation();
    std::vector<uint32_t> canvas(static_cast<std::size_t>(width) * height);
    std::vector<uint32_t> frame;
    for (auto _ : state) {
        // A new Input starts again at position 0, so every iteration decodes the whole file.
        Input in{bytes.data(), bytes.size(), 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&in, readBytes, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib failed");
            return;
        }
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const GifImageDesc& d = image.ImageDesc;
            // A frame's own colour table wins over the global one. makeAnimation writes no local
            // tables, so its frames use the global map.
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            GraphicsControlBlock gcb{};
            // A zero-filled block would name index 0 as transparent; this value is negative, so
            // the test below skips the masking.
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(gif, i, &gcb);
            // All 256 entries exist because RasterBits holds 8-bit indices; those beyond
            // ColorCount stay 0 and count as transparent in compose.
            uint32_t palette[256] = {};
            for (int c = 0; c < map->ColorCount; ++c)
                palette[c] = 0xFF000000u | uint32_t(map->Colors[c].Red) << 16 | uint32_t(map->Colors[c].Green) << 8 |
                             map->Colors[c].Blue;
            // Clearing the alpha byte makes compose skip the pixel. Entry 255 of this animation
            // goes from 0xFFFF00F9 to 0x00FF00F9.
            if (gcb.TransparentColor >= 0) palette[gcb.TransparentColor] &= 0x00FFFFFF;
            frame.resize(static_cast<std::size_t>(d.Width) * d.Height);
            for (std::size_t k = 0; k < frame.size(); ++k) frame[k] = palette[image.RasterBits[k]];
            compose(
                canvas, [&](int y) { return frame.data() + static_cast<std::size_t>(y) * d.Width; }, d.Left, d.Top,
                d.Width, d.Height);
        }
        if (gif->ImageCount != frameCount) state.SkipWithError("wrong frame count");
        DGifCloseFile(gif, &error);
        benchmark::DoNotOptimize(canvas.data());
    }
}

BENCHMARK(ourDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(giflibDecoder)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules};
    // Calling animation() here also builds the file before any timing starts.
    std::printf("animation: %d frames of %d x %d, %zu bytes\n", frameCount, width, height, animation().size());
    // The first two strings are the names BENCHMARK takes from the functions, so renaming a
    // function means changing them too.
    int result = zt::bench::runWithRatios(argc, argv, {{"ourDecoder", "giflibDecoder", "GIF animation decoding"}});
    return result;
}

// Feeds arbitrary bytes to the video decoder the way its users drive it: the open, every frame
// to the end with each converted into a picture of its size, a seek into the middle and one
// back to the start with a few frames after each, the poster loader on the same bytes, and the
// video object stepping, seeking back and past the end, with each frame written into a surface.
// Inputs whose stream declares a picture too large to convert quickly are skipped. Anything
// that escapes (a crash, a hang, a broken contract, a sanitizer report) fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "fuzz/loader_fuzz_support.h"
#include "fuzz/media_fuzz_support.h"
#include "media/video/video_decoder.h"
#include "media/video/video_object.h"
#include "media/video/video_poster_loader.h"
#include "tests/media/cpu_media_surface.h"

namespace {

constexpr int maxFrames = 64;
constexpr int64_t lowestTarget = std::numeric_limits<int64_t>::min();

bool small(int64_t width, int64_t height) {
    return width * height <= zt::fuzz::maxFuzzPixels;
}

void decodeFrames(zt::VideoDecoder& decoder, int count) {
    zt::Ref<zt::RowImage> bitmap;
    for (int i = 0; i < count && decoder.decodeNext(lowestTarget); ++i) {
        const zt::VideoFrameInfo& frame = decoder.frameInfo();
        if (small(frame.width, frame.height) && zt::ensureBitmapSize(bitmap, frame)) decoder.toBitmap(bitmap.get());
    }
}

void playVideo(zt::Stream& stream) {
    zt::Ref<zt::MediaObject> video = zt::createVideoObject(&stream, false, u"fuzz.mp4", false, true);
    if (!video || !small(video->info().width, video->info().height)) return;
    using Layout = zt::test::CpuMediaSurface::Layout;
    auto planes = zt::test::CpuMediaSurface::create(video->info().width, video->info().height, Layout::planar);
    auto colour = zt::test::CpuMediaSurface::create(video->info().width, video->info().height, Layout::rgb32);
    for (int32_t index : {0, 3, 1, 70, 1000000, 2}) {
        if (!video->seekToFrame(index)) continue;
        video->readFramePlanes(planes.get());
        video->readFramePlanes(colour.get());
    }
}

void run(zt::Stream& stream) {
    auto decoder = zt::VideoDecoder::create();
    if (!decoder->open(&stream, u".mp4")) return;
    const zt::VideoStreamInfo& info = decoder->streamInfo();
    if (!small(info.width, info.height)) return;
    decodeFrames(*decoder, maxFrames);
    decoder->seekTo(decoder->duration() > 0 ? decoder->duration() / 2 : 500'000);
    decodeFrames(*decoder, 4);
    decoder->seekTo(0);
    decodeFrames(*decoder, 4);
    decoder->close();
    stream.seek(0);
    if (!zt::loadVideoPoster(&stream, u"fuzz.mp4", false, {}) && stream.position() != 0) std::abort();
    stream.seek(0);
    playVideo(stream);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startMediaModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > zt::fuzz::maxMediaInput) return 0;
    auto stream = zt::fuzz::streamOf(data, size);
    run(*stream);
    return 0;
}

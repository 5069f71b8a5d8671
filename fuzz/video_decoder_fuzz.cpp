// Feeds arbitrary bytes to the video decoder the way its users drive it: the open, every frame
// to the end with each converted into a picture of its size, a seek into the middle and one
// back to the start with a few frames after each, and the poster loader on the same bytes.
// Inputs whose stream declares a picture too large to convert quickly are skipped. Anything
// that escapes (a crash, a hang, a broken contract, a sanitizer report) fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "fuzz/loader_fuzz_support.h"
#include "fuzz/media_fuzz_support.h"
#include "media/video/video_decoder.h"
#include "media/video/video_poster_loader.h"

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

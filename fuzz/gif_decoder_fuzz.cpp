// Feeds arbitrary bytes to the GIF decoder the way its users drive it: the open test, the load,
// the descriptor scan and frame-by-frame decoding from recorded positions, of whole frames and
// of the part the screen shows (as the frame strip decodes them); then the animated picture of
// playback, composing frames in order and by jumps. Damaged data may raise the data
// failures a loader catches (tryDecode); anything else (an assertion failure, a crash, a hang, a
// sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "fuzz/loader_fuzz_support.h"
#include "imaging/gif/gif_decoder.h"
#include "imaging/pictures/pixel_format.h"
#include "media/animation/animated_image.h"

namespace {

constexpr int maxFrames = 64;

// True when every frame that the descriptor scan finds is small enough. The scan starts after
// the header and the global table, as the load's frame search does.
bool framesSmall(zt::Stream& stream) {
    uint8_t header[13] = {};
    stream.seek(0);
    stream.readInto(header, 12, 13);
    const uint8_t flags = header[10];
    stream.seek(13 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0));
    auto scanner = zt::GifDecoder::create();
    auto small = [&] {
        return int64_t(scanner->descriptorWidth()) * scanner->descriptorHeight() <= zt::fuzz::maxFuzzPixels;
    };
    bool fits = true;
    // A frame whose data runs out still gets its picture: its descriptor counts too.
    zt::tryDecode([&] {
        for (int i = 0; i <= maxFrames && fits; ++i) {
            const bool more = scanner->readNextImageDescriptor(stream);
            fits = small();
            if (!more) break;
        }
    });
    return fits && small();
}

// The animated picture's frames, in order and then by jumps, read into a picture of its size.
void animate(zt::Stream& stream, const zt::GifDecoder& decoder) {
    if (int64_t(decoder.screenWidth()) * decoder.screenHeight() > zt::fuzz::maxFuzzPixels) return;
    stream.seek(0);
    zt::Ref<zt::MediaObject> media = zt::createAnimatedImage(&stream, false, u"fuzz.gif", false, false);
    if (!media) return;
    auto& animation = static_cast<zt::AnimatedImage&>(*media);
    auto target = zt::createRowImage(media->info().width, media->info().height, zt::bgra32Format);
    // Steps one after another, then jumps ahead and back, and one long after the end.
    std::vector<int32_t> steps;
    for (int32_t i = 0; i <= 12; ++i) steps.push_back(i);
    for (int32_t i : {animation.frameCount() - 1, 5, 23, 1, 1 << 30}) steps.push_back(i);
    for (int32_t step : steps) {
        animation.seekToFrame(step);
        animation.readFrameBitmap(target.get());
    }
}

void run(zt::Stream& stream) {
    auto decoder = zt::GifDecoder::create();
    if (!decoder->isGifStream(stream) || !framesSmall(stream)) return;
    zt::Ref<zt::Bitmap> picture;
    decoder->load(stream, picture);
    std::vector<int64_t> positions{stream.position()};
    for (int i = 0; i < maxFrames && decoder->readNextImageDescriptor(stream); ++i)
        positions.push_back(stream.position());
    for (int64_t position : positions) {
        stream.seek(position);
        decoder->decodeNextFrame(stream, picture);
        stream.seek(position);
        decoder->decodeNextFrameOnScreen(stream, picture);
    }
    animate(stream, *decoder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startImagingModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    auto stream = zt::fuzz::streamOf(data, size);
    stream->seek(0);
    zt::tryDecode([&] { run(*stream); });
    return 0;
}

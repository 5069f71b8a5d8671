// Playing a 1920 x 1080 H.264 clip of 120 frames through the video object, frame after frame
// (seekToFrame, then readFramePlanes: decoding, the plane copy and, into a video frame surface on
// GL, the commit and the upload to Mesa's software rasteriser), against FFmpeg decoding the same
// bytes alone (read, send and receive, no conversion) with the same threads. The clip is encoded
// by the benchmark through libavcodec at its start. The GL device runs headless through EGL, on
// the benchmark's thread, which makes the device's uploads.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/core/modules.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/thread.h"
#include "gpu/context/render_context.h"
#include "gpu/modules.h"
#include "gpu/video/video_frame_surface.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/gl/gl_backend.h"
#include "host/winsys/windows.h"
#include "imaging/modules.h"
#include "media/modules.h"
#include "media/video/frame_conversion.h"
#include "media/video/video_object.h"
#include "platform/loop/application.h"
#include "platform/modules.h"
#include "platform/windows/viewport_subject.h"
#include "tests/media/cpu_media_surface.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frameCount = 120;

// A failure ends in an exception that nothing here catches. Thrown while clip() is filling its
// static, it leaves that static uninitialised, and the next call would encode again.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

// A moving gradient with a little texture: every frame differs everywhere, as in camera footage.
void paint(AVFrame* frame, int index) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame->data[0] + y * frame->linesize[0];
        // The term index * 4 inside the division raises the gradient by exactly 1 per frame, and
        // the product adds a texture of 0 to 7. At x = 101, y = 51, index = 3 this is 164 / 4 + 7
        // = 48. Larger sums wrap at 256. Rows are found through linesize, since FFmpeg may pad
        // them beyond the width.
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x + y + index * 4) / 4 + ((x * y) & 7));
    }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y) {
            uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            // The chroma planes of 4:2:0 have half the width and height. Their bands are 16
            // columns wide and move one column per frame, with values 128 to 159 in plane 1 and
            // 128 to 190, in steps of 2, in plane 2.
            for (int x = 0; x < width / 2; ++x) row[x] = static_cast<uint8_t>(128 + plane * ((x + index) / 16 % 32));
        }
}

// The clip in Matroska, in memory.
std::vector<uint8_t> encodeClip() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    check(codec, "no H.264 encoder");
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    // With this time base a frame's pts is simply its index, so the 120 frames last 4.8 seconds.
    // The B-frames allowed below make the encoder hold frames back and deliver packets out of
    // display order, which is why it has to be drained at the end.
    encoder->time_base = {1, 25};
    encoder->framerate = {25, 1};
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->gop_size = 25;
    encoder->max_b_frames = 2;
    av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    AVFormatContext* output = nullptr;
    check(avformat_alloc_output_context2(&output, nullptr, "matroska", nullptr) >= 0, "no muxer");
    // Matroska stores the codec's parameter sets in the file header instead of in the packets. The
    // encoder produces them while opening, so the flag must be set before avcodec_open2, and the
    // stream's parameters copied after it.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(encoder, codec, nullptr) >= 0, "encoder did not open");
    AVStream* stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(stream->codecpar, encoder);
    stream->time_base = encoder->time_base;
    // The muxer writes into a growing memory block, which must be in place before the header goes
    // out.
    check(avio_open_dyn_buf(&output->pb) >= 0, "no output buffer");
    check(avformat_write_header(output, nullptr) >= 0, "no header");
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    check(av_frame_get_buffer(frame, 0) >= 0, "no frame");
    AVPacket* packet = av_packet_alloc();
    // Receiving stops at any negative result, which covers both an encoder that wants more input
    // and one that is finished. Writing the header may have changed the stream's time base, hence
    // the rescaling: in milliseconds, pts 3 at 25 frames per second becomes 120. The interleaved
    // write takes over the packet's data and leaves the packet blank for reuse.
    auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(output, packet) >= 0, "write failed");
        }
    };
    for (int i = 0; i < frameCount; ++i) {
        // The encoder may still hold references to the buffers of earlier frames. This call gives
        // the frame buffers of its own in that case; painting without it could change pictures
        // still waiting to be encoded.
        check(av_frame_make_writable(frame) >= 0, "frame not writable");
        paint(frame, i);
        frame->pts = i;
        check(avcodec_send_frame(encoder, frame) >= 0, "encoding failed");
        drain();
    }
    // A null frame tells the encoder that no more input follows, so the next drain gets the
    // packets it was holding back.
    avcodec_send_frame(encoder, nullptr);
    drain();
    // The trailer also writes out packets still queued for interleaving, so it has to come before
    // the buffer is closed.
    av_write_trailer(output);
    uint8_t* bytes = nullptr;
    // Closing frees the I/O context and hands over the bytes, which must be released with av_free
    // once copied. The pointer in the muxer is cleared because it would otherwise dangle.
    const int size = avio_close_dyn_buf(output->pb, &bytes);
    output->pb = nullptr;
    std::vector<uint8_t> clip(bytes, bytes + size);
    av_free(bytes);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(output);
    return clip;
}

// Encoding happens on the first call, and later calls share the result. The benchmarks call this
// ahead of their timed loops, so the encoding isn't measured.
const std::vector<uint8_t>& clip() {
    static const std::vector<uint8_t> bytes = encodeClip();
    return bytes;
}

// The threads the video object asks for, as its decoder clamps them.
int decodingThreads() {
    // The lower bound matters for ffmpegAlone, which passes the value on: libavcodec takes a
    // thread count of 0 as a request to choose for itself.
    return std::clamp(zt::videoDecodingThreads(zt::processorCount(), true, true), 1, 8);
}

// A render context over a window of the null window driver on the GL device, for the life of the
// program: the target that video frame surfaces are made for.
class GlTarget {
public:
    // Each step needs the one before: the class for the window, the window for the subject, the
    // subject for the context. The frame begun last stays open while the benchmarks run and is
    // ended by the destructor.
    GlTarget() {
        zt::applicationFactory();
        host::WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.lpfnWndProc = host::DefWindowProcW;
        record.lpszClassName = className;
        host::RegisterClassExW(&record);
        const zt::Rect rect{0, 0, 64, 48};
        handle_ = host::CreateWindowExW(0, className, u"", host::WS_POPUP | host::WS_VISIBLE, rect.left, rect.top,
                                        rect.width(), rect.height(), 0, 0, 0, nullptr);
        subject_ = zt::ViewportSubject::create(0);
        subject_->setWindowHandle(handle_);
        subject_->update(rect, {rect.left, rect.top}, false);
        context_ = zt::RenderContext::create();
        context_->setWindow(subject_.get());
        context_->beginFrame();
    }
    // Teardown runs against the order of construction. The window goes before its class because a
    // class can't be unregistered while one of its windows exists, and the application is freed
    // last.
    ~GlTarget() {
        if (context_->frameDepth() > 0) context_->endFrame(false);
        context_.reset();
        subject_.reset();
        host::DestroyWindow(handle_);
        host::UnregisterClassW(className, 0);
        if (!zt::guiApplication->closed()) zt::guiApplication->shutdown();
        zt::guiApplication->free();
    }
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;
    zt::RenderContext* context() const { return context_.get(); }

private:
    static constexpr const char16_t* className = u"zt video bench window";
    host::HWND handle_ = 0;
    zt::Ref<zt::ViewportSubject> subject_;
    zt::Ref<zt::RenderContext> context_;
};

// Points to main's local object, is set before the benchmarks run and owns nothing.
GlTarget* glTarget = nullptr;

// What is done with each frame made current.
enum class FrameUse { none, written, writtenUncommitted };

// Where a frame's time goes: the plane copy alone is the frame written without the commit, whose
// upload is the surface's.
bool useFrame(zt::VideoObject& video, zt::MediaSurface* surface, FrameUse use, zt::Ref<zt::FrameScaler>& scaler) {
    switch (use) {
    case FrameUse::none:
        return true;
    case FrameUse::written:
        return video.readFramePlanes(surface);
    case FrameUse::writtenUncommitted:
        // This calls the plane copy directly, where readFramePlanes would also commit. The scaler
        // is passed by reference so that one made for a frame can serve the following ones.
        return zt::frameToImagePlanes(surface, video.decoder()->currentFrame(),
                                      video.decoder()->frameInfo().pixelFormat, scaler);
    }
    return false;
}

// Each pass opens a new video object on the same bytes, so opening the clip and starting the
// decoder count along with the frames, as they do in ffmpegAlone. The surface may be null only
// with FrameUse::none, which doesn't touch it.
void playVideo(benchmark::State& state, zt::MediaSurface* surface, FrameUse use) {
    const std::vector<uint8_t>& bytes = clip();
    zt::Ref<zt::MemoryStream> stream = zt::MemoryStream::create();
    stream->writeExact(bytes.data(), static_cast<int32_t>(bytes.size()));
    zt::Ref<zt::FrameScaler> scaler;
    for (auto _ : state) {
        // Filling the stream left its position at the end, and each pass moves it again, so every
        // pass has to rewind first.
        stream->seek(0);
        zt::Ref<zt::VideoObject> video = zt::VideoObject::create(stream.get(), false, u"clip.mkv", false, true);
        if (!video->decoder()) {
            state.SkipWithError("the clip did not open");
            return;
        }
        // Frames are asked for in ascending order, so this measures playback and not random
        // access. A failed seek skips the use of the frame and ends the benchmark with an error.
        for (int i = 0; i < frameCount; ++i)
            if (!video->seekToFrame(i) || !useFrame(*video, surface, use, scaler)) {
                state.SkipWithError("a frame failed");
                return;
            }
    }
    // The counter is multiplied by the number of passes and divided by the time: 10 passes in 2
    // seconds make 600 frames per second.
    state.counters["frames/s"] = benchmark::Counter(frameCount, benchmark::Counter::kIsIterationInvariantRate);
}

void playIntoGpuSurface(benchmark::State& state, FrameUse use) {
    // One surface serves all passes and is made outside the timing. It needs the render context of
    // glTarget, so main must have set that pointer.
    zt::Ref<zt::VideoFrameSurface> surface = zt::VideoFrameSurface::create(glTarget->context(), width, height, false);
    if (!surface->plane(zt::PlaneKind::y)) {
        state.SkipWithError("the GL device has no luminance planes");
        return;
    }
    playVideo(state, surface.get(), use);
}

void videoObjectIntoGpuSurface(benchmark::State& state) {
    playIntoGpuSurface(state, FrameUse::written);
}

void videoObjectIntoGpuSurfaceUncommitted(benchmark::State& state) {
    playIntoGpuSurface(state, FrameUse::writtenUncommitted);
}

void videoObjectIntoMemory(benchmark::State& state) {
    auto surface = zt::test::CpuMediaSurface::create(width, height, zt::test::CpuMediaSurface::Layout::planar, 8);
    playVideo(state, surface.get(), FrameUse::written);
}

void videoObjectDecodingOnly(benchmark::State& state) {
    playVideo(state, nullptr, FrameUse::none);
}

// The read position is shared by the two callbacks below, which get this object through the opaque
// pointer. The bytes are borrowed and must outlive it.
struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    int64_t position = 0;
};

// Reads may come up short: with 1000 bytes left, a request for 32768 returns 1000 and the next one
// AVERROR_EOF. The end is reported by that code because FFmpeg doesn't take 0 as end of file here.
int readMemory(void* opaque, uint8_t* buffer, int size) {
    auto& input = *static_cast<MemoryInput*>(opaque);
    const auto left = static_cast<int64_t>(input.bytes->size()) - input.position;
    const int n = static_cast<int>(std::min<int64_t>(size, left));
    if (n <= 0) return AVERROR_EOF;
    std::memcpy(buffer, input.bytes->data() + input.position, static_cast<std::size_t>(n));
    input.position += n;
    return n;
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
    auto& input = *static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<int64_t>(input.bytes->size());
    // FFmpeg uses this value to ask for the total size, and the position must not move.
    if (whence == AVSEEK_SIZE) return size;
    // The mask drops extra flags such as AVSEEK_FORCE and leaves the three standard origins. With
    // 1000 bytes, an offset of -100 from SEEK_END gives 900. A position past the end is accepted
    // and shows as end of file at the next read.
    const int64_t base = (whence & 3) == SEEK_CUR ? input.position : (whence & 3) == SEEK_END ? size : 0;
    input.position = base + offset;
    return input.position;
}

void ffmpegAlone(benchmark::State& state) {
    MemoryInput input{&clip()};
    for (auto _ : state) {
        input.position = 0;
        // The buffer must come from av_malloc because FFmpeg may free it and put another in its
        // place. That is why the cleanup releases io->buffer and not this pointer.
        auto* buffer = static_cast<uint8_t*>(av_malloc(32768));
        AVIOContext* io = avio_alloc_context(buffer, 32768, 0, &input, readMemory, nullptr, seekMemory);
        AVFormatContext* format = avformat_alloc_context();
        format->pb = io;
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            state.SkipWithError("the clip did not open");
            return;
        }
        // The clip has a single stream, the video, so index 0 needs no search.
        const AVCodecParameters* parameters = format->streams[0]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, parameters);
        // The count has to be set before the decoder opens, which is when its threads are started.
        decoder->thread_count = decodingThreads();
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int frames = 0;
        auto receive = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0) ++frames;
        };
        while (av_read_frame(format, packet) >= 0) {
            avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            receive();
        }
        // A null packet makes the decoder give out the frames it still holds for reordering and in
        // its threads. Without it the count would fall short of 120.
        avcodec_send_packet(decoder, nullptr);
        receive();
        if (frames != frameCount) state.SkipWithError("wrong frame count");
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        // The demuxer is closed while its I/O context still exists. It doesn't free a context
        // supplied by the caller, so buffer and context are released by hand afterwards.
        avformat_close_input(&format);
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    state.counters["frames/s"] = benchmark::Counter(frameCount, benchmark::Counter::kIsIterationInvariantRate);
}

// Decoding runs on several threads, so wall time is measured; the CPU time of the calling thread
// would miss their work. The setting also appends /real_time to the benchmark's name, which the
// pairs in main have to include.
BENCHMARK(videoObjectIntoGpuSurface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(videoObjectIntoGpuSurfaceUncommitted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(videoObjectIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(videoObjectDecodingOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpegAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Mesa's software rasteriser, headless; a caller's own choice stays.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    // The backend and the environment variables above must be set before GlTarget creates its
    // render context.
    host::setD3D9Backend(std::make_shared<host::d3d9::GlBackend>());
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules, zt::platformModules, zt::mediaModules,
                                      zt::gpuModules};
    // Declared after the modules, the target is destroyed before them, so its window and context
    // go while they are still started.
    GlTarget target;
    glTarget = &target;
    // All four entries are measured against the same FFmpeg run, so the differences between their
    // ratios show what copying, committing and uploading add to plain decoding.
    return zt::bench::runWithRatios(
        argc, argv,
        {{"videoObjectIntoGpuSurface/real_time", "ffmpegAlone/real_time",
          "video object, frames into a video frame surface on GL"},
         {"videoObjectIntoGpuSurfaceUncommitted/real_time", "ffmpegAlone/real_time",
          "video object, frames into a video frame surface on GL, neither committed nor uploaded"},
         {"videoObjectIntoMemory/real_time", "ffmpegAlone/real_time", "video object, frames into memory"},
         {"videoObjectDecodingOnly/real_time", "ffmpegAlone/real_time", "video object, frames made current only"}});
}

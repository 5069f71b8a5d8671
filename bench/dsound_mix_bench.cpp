// Mixing one second of 8 playing 44.1 kHz 16-bit stereo buffers to the 48 kHz stereo device, in
// 10 ms pulls: the sound service's mixer against libswresample converting the same 8 buffers and
// SDL_MixAudioFormat summing them. "real_time" is the share of a second of audio the work takes.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "bench/ratio_reporter.h"
#include "host/dsound/backends/audio_device.h"
#include "host/dsound/backends/recording_backend.h"
#include "host/dsound/dsound.h"

namespace {

constexpr int buffers = 8;
constexpr int sourceRate = 44100;
// All tones have whole frequencies, so each completes full cycles in one second and the loop joins
// without a jump.
constexpr int sourceFrames = sourceRate; // one second, looping
constexpr int pullsPerSecond = 100;
// Both rates divide evenly by 100: a pull takes 441 source frames and gives 480 device frames.
constexpr int sourcePull = sourceRate / pullsPerSecond;
constexpr int devicePull = 48000 / pullsPerSecond;

// Buffer b: two tones a little apart, at a level that keeps the sum of 8 mostly unclipped.
std::vector<int16_t> sourceSamples(int b) {
    // Two samples per frame, left and right interleaved.
    std::vector<int16_t> s(static_cast<std::size_t>(sourceFrames) * 2);
    for (int f = 0; f < sourceFrames; ++f) {
        const double t = static_cast<double>(f) / sourceRate;
        // Eight peaks of 3000 add up to 24000 at most, below the 16-bit limit of 32767.
        s[2 * f] = static_cast<int16_t>(3000 * std::sin(2 * M_PI * (220.0 + 50 * b) * t));
        s[2 * f + 1] = static_cast<int16_t>(3000 * std::sin(2 * M_PI * (330.0 + 70 * b) * t));
    }
    return s;
}

// The inverted rate is time divided by iterations, so 20 ms of work per iteration shows as 0.02.
void setRealTimeShare(benchmark::State& state) {
    // One second of audio per iteration: seconds per iteration is the share of real time.
    state.counters["real_time"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ours(benchmark::State& state) {
    host::dsound::RecordingAudioBackend device;
    host::dsound::useAudioBackend(&device);
    host::IDirectSound8* sound = nullptr;
    if (host::DirectSoundCreate8(nullptr, &sound, nullptr) != host::DS_OK) {
        state.SkipWithError("no sound object");
        return;
    }
    std::vector<host::IDirectSoundBuffer*> playing;
    for (int b = 0; b < buffers; ++b) {
        // A frame is 4 bytes, two channels of 16 bits, which makes 176400 bytes a second. The
        // buffer below has just that size.
        host::WAVEFORMATEX format{host::WAVE_FORMAT_PCM, 2, sourceRate, sourceRate * 4, 4, 16, 0};
        host::DSBUFFERDESC description{
            sizeof(host::DSBUFFERDESC), host::DSBCAPS_CTRLVOLUME, sourceFrames * 4, 0, &format, host::GUID_NULL};
        host::IDirectSoundBuffer* buffer = nullptr;
        sound->CreateSoundBuffer(&description, &buffer, nullptr);
        const std::vector<int16_t> samples = sourceSamples(b);
        void* p1 = nullptr;
        host::DWORD n1 = 0;
        // The flag locks the whole buffer and overrides the byte count of 0. The lock starts at 0
        // and cannot wrap, so no second part is asked for, and n1 comes back as the size to copy.
        buffer->Lock(0, 0, &p1, &n1, nullptr, nullptr, host::DSBLOCK_ENTIREBUFFER);
        std::memcpy(p1, samples.data(), n1);
        buffer->Unlock(p1, n1, nullptr, 0);
        buffer->Play(0, 0, host::DSBPLAY_LOOPING);
        playing.push_back(buffer);
    }
    for (auto _ : state) {
        // Mixes the one second that the share of real time assumes. The buffers loop, so the
        // number of iterations does not matter.
        device.advance(1000);
        // The recorded output is emptied off the clock; otherwise it would grow with every
        // iteration.
        state.PauseTiming();
        device.clearOutput();
        state.ResumeTiming();
    }
    setRealTimeShare(state);
    for (host::IDirectSoundBuffer* b : playing) b->Release();
    sound->Release();
    // The device is a local object, so the service must stop pointing to it before this function
    // returns.
    host::dsound::useAudioBackend(nullptr);
}

void swresampleAndSdlMix(benchmark::State& state) {
    std::vector<std::vector<int16_t>> sources;
    std::vector<SwrContext*> converters;
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    for (int b = 0; b < buffers; ++b) {
        sources.push_back(sourceSamples(b));
        // A null pointer makes the call below allocate a new context. Each buffer needs its own,
        // as a converter keeps filter state from one call to the next.
        SwrContext* swr = nullptr;
        swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 48000, &stereo, AV_SAMPLE_FMT_S16, sourceRate, 0,
                            nullptr);
        swr_init(swr);
        converters.push_back(swr);
    }
    // Room for 960 frames, twice a pull, because the converter holds samples back and may give
    // more than 480 in one call.
    std::vector<int16_t> converted(static_cast<std::size_t>(devicePull) * 2 * 2);
    std::vector<int16_t> mix(static_cast<std::size_t>(devicePull) * 2);
    for (auto _ : state) {
        for (int pull = 0; pull < pullsPerSecond; ++pull) {
            // SDL_MixAudioFormat adds to what is already there, so each pull has to start from
            // silence.
            std::fill(mix.begin(), mix.end(), 0);
            for (int b = 0; b < buffers; ++b) {
                // Pull 3 starts at frame 1323, which is sample 2646. The last pull ends exactly at
                // the end of the second.
                const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(sources[b].data() + pull * sourcePull * 2)};
                uint8_t* out[] = {reinterpret_cast<uint8_t*>(converted.data())};
                // The first calls can give fewer frames, because of the filter's delay. The
                // minimum below keeps the sum within the 1920 bytes of mix.
                const int frames = swr_convert(converters[b], out, devicePull * 2, in, sourcePull);
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(mix.data()), out[0], AUDIO_S16SYS,
                                   static_cast<Uint32>(std::min(frames, devicePull) * 4), SDL_MIX_MAXVOLUME);
            }
            benchmark::DoNotOptimize(mix.data());
        }
    }
    setRealTimeShare(state);
    // Taken by reference because swr_free also sets the pointer to null.
    for (SwrContext*& swr : converters) swr_free(&swr);
}

} // namespace

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(swresampleAndSdlMix)->Unit(benchmark::kMillisecond);

// Only the sound service and the two libraries are used here, so no modules are started first.
int main(int argc, char** argv) {
    return zt::bench::runWithRatios(argc, argv,
                                    {{"ours", "swresampleAndSdlMix", "Mixing 8 buffers 44.1 kHz to 48 kHz"}});
}

#pragma once
// A made-up external decoder library for the loader to hand out: its entries are functions of the
// test program, and what they do is set per test.
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "host/kernel/shared_libraries.h"
#include "media/audio/decoders/decoder_library.h"

namespace zt::test {

// What the entries were given by the last open, and what they are to do.
struct FakeDecoderState {
    void* stream = nullptr;
    const AudioStreamHooks* hooks = nullptr;
    void* output = nullptr;
    DecoderWriteCallback write = nullptr;
    int probes = 0;
    int closes = 0;
    // The probe's answer and what it reports.
    bool takes = true;
    WaveFormat format{1, 2, 44100, 176400, 4, 16, 0};
    uint32_t durationMs = 1234;
    uint32_t dataOffset = 7;
    // Run by the decode entry.
    std::function<void()> decode;
};

inline FakeDecoderState fakeDecoder;

extern "C" {
inline uint8_t fakeProbe(void* stream, const AudioStreamHooks* hooks, uint32_t* durationMs, uint32_t* dataOffset,
                         WaveFormat* format) {
    ++fakeDecoder.probes;
    fakeDecoder.stream = stream;
    fakeDecoder.hooks = hooks;
    if (!fakeDecoder.takes) return 0;
    *durationMs = fakeDecoder.durationMs;
    *dataOffset = fakeDecoder.dataOffset;
    std::memcpy(static_cast<void*>(format), &fakeDecoder.format, sizeof(WaveFormat));
    return 1;
}
inline void* fakeOpen(void* stream, const AudioStreamHooks* hooks, uint32_t, void* output, DecoderWriteCallback write) {
    fakeDecoder.stream = stream;
    fakeDecoder.hooks = hooks;
    fakeDecoder.output = output;
    fakeDecoder.write = write;
    return &fakeDecoder;
}
inline void fakeClose(void*) {
    ++fakeDecoder.closes;
}
inline void fakeDecode(void*) {
    if (fakeDecoder.decode) fakeDecoder.decode();
}
inline void fakeSeek(void*, uint32_t*) {}
inline void fakeInfo() {}
}

// The entries by name, but those named in missing.
inline host::FakeLibraryLoader::EntryLookup fakeDecoderEntries(std::set<std::string> missing = {}) {
    return [missing](const char* name) -> void* {
        if (missing.count(name)) return nullptr;
        const std::string n = name;
        if (n == "zt_decoder_probe") return reinterpret_cast<void*>(fakeProbe);
        if (n == "zt_decoder_open") return reinterpret_cast<void*>(fakeOpen);
        if (n == "zt_decoder_close") return reinterpret_cast<void*>(fakeClose);
        if (n == "zt_decoder_decode") return reinterpret_cast<void*>(fakeDecode);
        if (n == "zt_decoder_seek") return reinterpret_cast<void*>(fakeSeek);
        if (n == "zt_decoder_info") return reinterpret_cast<void*>(fakeInfo);
        return nullptr;
    };
}

// Installs a loader while it lives; the decoder library slots are emptied before the loader
// goes, so that each library is freed by the loader that loaded it.
class LoaderScope {
public:
    explicit LoaderScope(host::LibraryLoader* loader)
        : previous_(host::setLibraryLoader(loader)) {
        fakeDecoder = {};
    }
    ~LoaderScope() {
        unloadDecoderLibraries();
        host::setLibraryLoader(previous_);
        fakeDecoder = {};
    }
    LoaderScope(const LoaderScope&) = delete;
    LoaderScope& operator=(const LoaderScope&) = delete;

private:
    host::LibraryLoader* previous_;
};

} // namespace zt::test

/*
 * Keeps the loaded decoder libraries in a process-wide array of slots and forwards calls to the
 * functions they export. The load functions fill an empty slot through loadIntoSlot,
 * decoderLibrary hands out a plain pointer into it, and the unload functions destroy the object,
 * which frees the module. Each forwarded call does nothing on an unusable library; all but close
 * then raise what the stream hooks kept while the library ran.
 */
#include "media/audio/decoders/decoder_library.h"

#include <utility>

#include "foundation/core/assert.h"
#include "foundation/files/paths.h"
#include "host/kernel/shared_libraries.h"
#include "host/kernel/thread.h"
#include "media/audio/worker/audio_progress.h"
#include "media/media_texts.h"

namespace zt {

namespace {

constexpr uint8_t firstLibraryType = audioTypeLibrary5;
constexpr uint8_t lastLibraryType = audioTypeLibrary8;

// Indexed by type code less the first one: code 5 is at index 0 and code 8 at index 3, hence 8 - 5
// + 1 = 4 elements.
std::unique_ptr<DecoderLibrary> slots[lastLibraryType - firstLibraryType + 1];

std::unique_ptr<DecoderLibrary>& slot(uint8_t typeCode) {
    ZT_ASSERT(typeCode >= firstLibraryType && typeCode <= lastLibraryType, "no decoder library slot for this type");
    return slots[typeCode - firstLibraryType];
}

// The cast checks nothing: Entry must match the signature and calling convention the library
// exports under that name.
template <typename Entry> Entry entryOf(host::HMODULE module, const char* name) {
    return reinterpret_cast<Entry>(host::sharedLibraryEntry(module, name));
}

// Fills the slot when it is empty; true when it holds a library.
bool loadIntoSlot(uint8_t typeCode, const String& path) {
    std::unique_ptr<DecoderLibrary>& library = slot(typeCode);
    // A filled slot is left alone and the path is not looked at, so a different library gets in
    // only after an unload.
    if (!library) {
        auto loaded = std::make_unique<DecoderLibrary>(path);
        if (!loaded->usable()) return false;
        library = std::move(loaded);
    }
    return true;
}

} // namespace

bool isFullLibraryPath(const String& path) {
    // "/opt/a.so" passes, "a.so" and "./a.so" do not. The empty test must come first, as path[0]
    // needs a character.
    return !path.empty() && isPathSeparator(path[0]);
}

DecoderLibrary::DecoderLibrary(const String& path) {
    if (!isFullLibraryPath(path)) return;
    module_ = host::loadSharedLibrary(path.c_str());
    if (!module_) return;
    probe_ = entryOf<DecoderProbeEntry>(module_, mediaTexts::decoderProbeEntry);
    open_ = entryOf<DecoderOpenEntry>(module_, mediaTexts::decoderOpenEntry);
    close_ = entryOf<DecoderCloseEntry>(module_, mediaTexts::decoderCloseEntry);
    decode_ = entryOf<DecoderDecodeEntry>(module_, mediaTexts::decoderDecodeEntry);
    seek_ = entryOf<DecoderSeekEntry>(module_, mediaTexts::decoderSeekEntry);
    usable_ = probe_ && open_ && close_ && decode_ && seek_;
    if (!usable_) {
        // Clearing module_ keeps the destructor from freeing it a second time. The entries go too,
        // since they point into code that is no longer loaded. After construction, module_ is set
        // exactly when usable_ is true.
        host::freeSharedLibrary(std::exchange(module_, 0));
        probe_ = nullptr;
        open_ = nullptr;
        close_ = nullptr;
        decode_ = nullptr;
        seek_ = nullptr;
    }
}

DecoderLibrary::~DecoderLibrary() {
    if (!module_) return;
    // A thread of the library that is leaving gets the processor before its code goes.
    host::Sleep(0);
    host::freeSharedLibrary(module_);
}

bool DecoderLibrary::probe(Stream* stream, AudioFormatInfo& info) {
    info.clear();
    if (!usable_) return false;
    uint32_t duration = 0;
    uint32_t offset = 0;
    const bool taken = probe_(stream, &audioStreamHooks, &duration, &offset, &info.waveFormat) != 0;
    raiseAudioStreamHookFault();
    if (!taken || !playableWaveFormat(info.waveFormat)) {
        // The library writes straight into info.waveFormat, so a refusal has to wipe it again.
        info.clear();
        return false;
    }
    info.durationMs = duration;
    info.dataOffset = offset;
    return true;
}

void* DecoderLibrary::open(Stream* stream, void* output, DecoderWriteCallback write) {
    if (!usable_) return nullptr;
    void* decoder = open_(stream, &audioStreamHooks, 0, output, write);
    raiseAudioStreamHookFault();
    return decoder;
}

void DecoderLibrary::close(void* decoder) {
    // Runs in teardowns, where nothing may be raised: a broken contract met here waits for the
    // thread's next library call.
    if (usable_) close_(decoder);
}

void DecoderLibrary::decode(void* decoder) {
    if (!usable_) return;
    decode_(decoder);
    raiseAudioStreamHookFault();
    reportAudioProgress(0);
}

void DecoderLibrary::seek(void* decoder, uint32_t* ms) {
    if (!usable_) return;
    seek_(decoder, ms);
    raiseAudioStreamHookFault();
}

void DecoderLibrary::resolveOptional() {
    if (module_) optional_ = host::sharedLibraryEntry(module_, mediaTexts::decoderInfoEntry);
}

DecoderLibrary* decoderLibrary(uint8_t typeCode) {
    return slot(typeCode).get();
}

void setDecoderLibrary(uint8_t typeCode, std::unique_ptr<DecoderLibrary> library) {
    // The library that was here is destroyed, so no decoder may still hold a pointer to it.
    slot(typeCode) = std::move(library);
}

bool loadDecoderLibrary6(const String& path) {
    return loadIntoSlot(audioTypeLibrary6, path);
}

bool loadDecoderLibrary5(const String& path) {
    // Tested before the folder is taken from the path, because the prerequisites are loaded from
    // that folder.
    if (!isFullLibraryPath(path)) return false;
    const String folder = extractFilePath(path, true);
    for (const char16_t* prerequisite : mediaTexts::decoder5Prerequisites) {
        const host::HMODULE module = host::loadSharedLibrary(joinPath(folder, prerequisite).c_str());
        if (!module) return false;
        host::freeSharedLibrary(module);
    }
    if (!loadIntoSlot(audioTypeLibrary5, path)) return false;
    // The slot cannot be empty here, as loadIntoSlot returned true.
    slot(audioTypeLibrary5)->resolveOptional();
    return true;
}

void unloadDecoderLibrary6() {
    slot(audioTypeLibrary6).reset();
}

void unloadDecoderLibrary5() {
    slot(audioTypeLibrary5).reset();
}

void unloadDecoderLibraries() {
    for (std::unique_ptr<DecoderLibrary>& library : slots) library.reset();
}

} // namespace zt

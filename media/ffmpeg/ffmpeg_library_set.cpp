/*
 * Turns base names and major versions into file names, loads the selected libraries through the
 * host's loader and lets each one's bind routine fill the entry table. The slots are filled once
 * by create(); loadLibraries() then walks them and stores a handle only after binding has
 * succeeded. A non-zero handle therefore marks a finished slot, and a call after a failure resumes
 * at the library that failed.
 */
#include "media/ffmpeg/ffmpeg_library_set.h"

#include "foundation/core/assert.h"
#include "foundation/text/numbers.h"
#include "host/kernel/shared_libraries.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/media_texts.h"

namespace zt {

FFmpegLibrarySet* ffmpegLibraries = nullptr;

Ref<FFmpegLibrarySet> FFmpegLibrarySet::create() {
    namespace t = mediaTexts;
    Ref<FFmpegLibrarySet> set = Ref<FFmpegLibrarySet>::adopt(new FFmpegLibrarySet);
    set->defineLibrary(avutil, t::avutilBaseName, t::avutilMajor, bindAvutil, unbindAvutil, {}, 0);
    set->defineLibrary(swscale, t::swscaleBaseName, t::swscaleMajor, bindSwscale, unbindSwscale, {}, 0);
    set->defineLibrary(swresample, t::swresampleBaseName, t::swresampleMajor, bindSwresample, unbindSwresample, {}, 0);
    set->defineLibrary(avcodec, t::avcodecBaseName, t::avcodecMajor, bindAvcodec, unbindAvcodec, {}, 0);
    set->defineLibrary(avformat, t::avformatBaseName, t::avformatMajor, bindAvformat, unbindAvformat, {}, 0);
    // The only slot with a companion: the postproc library is loaded just before avfilter, under
    // its own major version.
    set->defineLibrary(avfilter, t::avfilterBaseName, t::avfilterMajor, bindAvfilter, unbindAvfilter,
                       t::postprocBaseName, t::postprocMajor);
    set->defineLibrary(avdevice, t::avdeviceBaseName, t::avdeviceMajor, bindAvdevice, unbindAvdevice, {}, 0);
    return set;
}

void FFmpegLibrarySet::defineLibrary(int32_t slot, const String& baseName, int32_t majorVersion,
                                     FFmpegLibrary::BindRoutine bind, FFmpegLibrary::UnbindRoutine unbind,
                                     const String& companionName, int32_t companionMajorVersion) {
    ZT_ASSERT(slot >= 0 && slot < slotCount, "FFmpeg library slot out of range");
    // The handle goes back to 0, so a slot defined again counts as not loaded.
    libraries_[slot] = {0, baseName, majorVersion, bind, unbind, companionName, companionMajorVersion};
}

const FFmpegLibrary& FFmpegLibrarySet::library(int32_t slot) const {
    ZT_ASSERT(slot >= 0 && slot < slotCount, "FFmpeg library slot out of range");
    return libraries_[slot];
}

bool FFmpegLibrarySet::loadLibraries(uint16_t mask) {
    // Ascending slots load avutil first, which the other FFmpeg libraries depend on; renumbering
    // the slots would change the load order.
    for (int32_t i = 0; i < slotCount; ++i) {
        FFmpegLibrary& library = libraries_[i];
        const String fileName = versionedLibraryName(library.baseName, library.majorVersion);
        // Bit i selects slot i: a mask of 9 (bits 0 and 3) picks avutil and avcodec. A selected
        // slot without a name is skipped and does not make the call fail.
        if (!(mask & (1u << i)) || library.handle || fileName.empty()) continue;
        if (!library.companionName.empty()) {
            // Only there for the library that follows; a missing one shows when that one loads.
            host::HMODULE companion = 0;
            loadLibraryFile(companion, versionedLibraryName(library.companionName, library.companionMajorVersion));
        }
        host::HMODULE handle = 0;
        if (!loadLibraryFile(handle, fileName)) return false;
        // A slot without a bind routine counts as bound once its file has loaded.
        if (library.bind && !library.bind(fileName, handle)) {
            // A library that does not bind counts as not loaded: its slots are cleared again,
            // and a later load tries it anew.
            if (library.unbind) library.unbind();
            return false;
        }
        // Stored last, because a non-zero handle makes later calls skip this slot.
        library.handle = handle;
    }
    return true;
}

String versionedLibraryName(const String& baseName, int32_t majorVersion) {
    if (baseName.empty()) return {};
    return baseName + mediaTexts::libraryVersionSeparator + intToStr(majorVersion) + mediaTexts::libraryFileSuffix;
}

bool loadLibraryFile(host::HMODULE& handle, const String& path) {
    handle = host::loadSharedLibrary(path.c_str());
    return handle != 0;
}

} // namespace zt

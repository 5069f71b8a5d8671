#pragma once
// The FFmpeg libraries, loaded at run time one by one in a fixed order and bound into the entry
// table (ffmpeg_entries.h). The system's libraries are loaded by file name, major version
// included, so that the set gets the version its headers describe.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/kernel/module_handle.h"

namespace zt {

struct FFmpegLibrary {
    using BindRoutine = bool (*)(const String& libraryPath, host::HMODULE module);
    using UnbindRoutine = void (*)();

    // 0 until loaded and bound.
    host::HMODULE handle = 0;
    // Empty for an unused slot.
    String baseName;
    int32_t majorVersion = 0;
    BindRoutine bind = nullptr;
    UnbindRoutine unbind = nullptr;
    // A library loaded just before this one; empty for none.
    String companionName;
    int32_t companionMajorVersion = 0;
};

class FFmpegLibrarySet : public RefCountedObject {
public:
    // The slot index is the bit number in a load mask.
    static constexpr int32_t slotCount = 11;
    enum Slot : int32_t {
        avutil = 0,
        swscale = 1,
        swresample = 2,
        avcodec = 3,
        avformat = 4,
        avfilter = 5,
        avdevice = 6
    };

    // Slots 0 to 6 defined, 7 to 10 empty; nothing loaded.
    static Ref<FFmpegLibrarySet> create();

    void defineLibrary(int32_t slot, const String& baseName, int32_t majorVersion, FFmpegLibrary::BindRoutine bind,
                       FFmpegLibrary::UnbindRoutine unbind, const String& companionName, int32_t companionMajorVersion);
    // Loads and binds every selected library not loaded yet, in ascending slot order, and stops
    // at the first that fails to load or bind (the ones before it stay loaded). True when all
    // selected libraries are loaded; empty slots count as loaded.
    bool loadLibraries(uint16_t mask);
    const FFmpegLibrary& library(int32_t slot) const;

private:
    FFmpegLibrarySet() = default;

    FFmpegLibrary libraries_[slotCount];
};

// base + separator + major + suffix ("libavutil.so.57"); empty for an empty base name.
String versionedLibraryName(const String& baseName, int32_t majorVersion);
// Loads the library through the system's loader; false (handle 0) when it cannot.
bool loadLibraryFile(host::HMODULE& handle, const String& path);

// The process-wide set, made at module start.
extern FFmpegLibrarySet* ffmpegLibraries;

} // namespace zt

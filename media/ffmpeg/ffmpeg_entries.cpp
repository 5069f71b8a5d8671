/*
 * Fills and empties the process-wide table of FFmpeg functions, one library at a time. Macros turn
 * each library's entry list into a bind routine, which looks up the names and then asks the
 * library for its version, and an unbind routine, which nulls the same slots. A bind that fails
 * does not undo the slots it has already filled; the matching unbind routine clears them.
 */
#include "media/ffmpeg/ffmpeg_entries.h"

#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "host/kernel/shared_libraries.h"
#include "media/media_texts.h"

namespace zt {

// These tie the layer's own version constants to the headers it is compiled with, so headers of
// another major version stop the build instead of letting hasMajor compare against the wrong
// number.
static_assert(mediaTexts::avutilMajor == LIBAVUTIL_VERSION_MAJOR);
static_assert(mediaTexts::swscaleMajor == LIBSWSCALE_VERSION_MAJOR);
static_assert(mediaTexts::swresampleMajor == LIBSWRESAMPLE_VERSION_MAJOR);
static_assert(mediaTexts::avcodecMajor == LIBAVCODEC_VERSION_MAJOR);
static_assert(mediaTexts::avformatMajor == LIBAVFORMAT_VERSION_MAJOR);
static_assert(mediaTexts::avfilterMajor == LIBAVFILTER_VERSION_MAJOR);
static_assert(mediaTexts::avdeviceMajor == LIBAVDEVICE_VERSION_MAJOR);

FFmpegEntryTable ffmpegEntryTable;

namespace {

// The structures the layer reads are laid out as the headers say only in the major version the
// headers belong to.
bool hasMajor(const String& libraryPath, unsigned (*version)(), int32_t major) {
    // FFmpeg packs a version as major, minor and micro, with the lower two in 8 bits each: 58.2.16
    // is 0x3A0210, and shifting by 16 leaves 0x3A, which is 58.
    const int32_t found = static_cast<int32_t>(version() >> 16);
    if (found == major) return true;
    currentLogger()->log(mediaTexts::logWrongMajor + libraryPath + mediaTexts::logWrongMajorFound + intToStr(found) +
                         mediaTexts::logWrongMajorWanted + intToStr(major));
    return false;
}

} // namespace

bool bindFFmpegEntry(const String& libraryPath, host::HMODULE module, const char* name, void*& address, bool optional) {
    // The address is written before the check, so a failed lookup also replaces what the slot
    // held. An optional entry that is missing counts as success and is not logged.
    address = host::sharedLibraryEntry(module, name);
    if (address || optional) return true;
    currentLogger()->log(mediaTexts::logEntryMissing + utf8ToUtf16(name) + mediaTexts::logEntryMissingIn + libraryPath);
    return false;
}

// Every entry is tried, so that the log names each one that is missing.
#define ZT_BIND_REQUIRED(name)                                                                                         \
    bound = bindFFmpegEntry(libraryPath, module, #name, ffmpegEntryTable.name, false) && bound;
// The call stands to the left of && so that it still runs once bound is false; the other way
// round, the first missing entry would end the lookups. Here the call answers true even for a null
// address, so bound keeps its value.
#define ZT_BIND_OPTIONAL(name)                                                                                         \
    bound = bindFFmpegEntry(libraryPath, module, #name, ffmpegEntryTable.name, true) && bound;
#define ZT_UNBIND(name) ffmpegEntryTable.name = nullptr;

// The bind and unbind routines of one library whose version entry is the one given.
#define ZT_LIBRARY_BINDING(Library, ENTRIES, versionEntry, major)                                                      \
    bool bind##Library(const String& libraryPath, host::HMODULE module) {                                              \
        bool bound = true;                                                                                             \
        ENTRIES(ZT_BIND_REQUIRED, ZT_BIND_OPTIONAL)                                                                    \
        return bound && hasMajor(libraryPath, ffmpegEntryTable.versionEntry, major);                                   \
    }                                                                                                                  \
    void unbind##Library() {                                                                                           \
        ENTRIES(ZT_UNBIND, ZT_UNBIND)                                                                                  \
    }

// In each expansion the version check comes after bound &&, because the version function is called
// through its own slot, which is null when the lookup failed.
ZT_LIBRARY_BINDING(Avutil, ZT_AVUTIL_ENTRIES, avutil_version, mediaTexts::avutilMajor)
ZT_LIBRARY_BINDING(Swscale, ZT_SWSCALE_ENTRIES, swscale_version, mediaTexts::swscaleMajor)
ZT_LIBRARY_BINDING(Swresample, ZT_SWRESAMPLE_ENTRIES, swresample_version, mediaTexts::swresampleMajor)
ZT_LIBRARY_BINDING(Avcodec, ZT_AVCODEC_ENTRIES, avcodec_version, mediaTexts::avcodecMajor)
ZT_LIBRARY_BINDING(Avformat, ZT_AVFORMAT_ENTRIES, avformat_version, mediaTexts::avformatMajor)
ZT_LIBRARY_BINDING(Avfilter, ZT_AVFILTER_ENTRIES, avfilter_version, mediaTexts::avfilterMajor)
namespace {
// Bound as the others are; bindAvdevice then registers the device formats.
ZT_LIBRARY_BINDING(AvdeviceEntries, ZT_AVDEVICE_ENTRIES, avdevice_version, mediaTexts::avdeviceMajor)
} // namespace

// The device formats are registered through a slot that the bind has just filled, so the call must
// wait for its success. After a missing entry or a wrong major version nothing is registered.
bool bindAvdevice(const String& libraryPath, host::HMODULE module) {
    if (!bindAvdeviceEntries(libraryPath, module)) return false;
    ffmpegEntryTable.avdevice_register_all();
    return true;
}

// Only the slots are cleared; the registration made by bindAvdevice is not taken back.
void unbindAvdevice() {
    unbindAvdeviceEntries();
}

} // namespace zt

#pragma once
// The FFmpeg functions the media layer calls, looked up by name in the libraries that
// FFmpegLibrarySet loads at run time. Each slot has the type of the function it holds, so a
// call with the wrong arguments, or a header whose function changed, does not compile. A slot
// is null until its library is bound and stays valid once bound: libraries are never unloaded.
#include "foundation/core/types.h"
#include "host/kernel/module_handle.h"
#include "media/ffmpeg/ffmpeg_headers.h"

// Each library's entries, in the order its bind routine resolves them: X(name) for a required
// entry, O(name) for an optional one whose slot stays null when the library lacks it. The first
// entry of each gives the library's version.
#define ZT_AVUTIL_ENTRIES(X, O)                                                                                        \
    X(avutil_version)                                                                                                  \
    X(av_buffer_ref)                                                                                                   \
    X(av_buffer_unref)                                                                                                 \
    X(av_channel_layout_compare)                                                                                       \
    X(av_channel_layout_copy)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_channel_layout_uninit)                                                                                        \
    X(av_dict_get)                                                                                                     \
    X(av_display_rotation_get)                                                                                         \
    X(av_fast_malloc)                                                                                                  \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_unref)                                                                                                  \
    X(av_free)                                                                                                         \
    X(av_freep)                                                                                                        \
    X(av_get_bytes_per_sample)                                                                                         \
    X(av_hwdevice_ctx_create)                                                                                          \
    X(av_hwdevice_find_type_by_name)                                                                                   \
    X(av_hwframe_transfer_data)                                                                                        \
    X(av_image_fill_arrays)                                                                                            \
    X(av_image_get_buffer_size)                                                                                        \
    X(av_malloc)                                                                                                       \
    X(av_realloc)                                                                                                      \
    X(av_reduce)                                                                                                       \
    X(av_rescale_q)                                                                                                    \
    X(av_samples_get_buffer_size)                                                                                      \
    X(av_strdup)                                                                                                       \
    X(av_strerror)

#define ZT_SWSCALE_ENTRIES(X, O)                                                                                       \
    X(swscale_version)                                                                                                 \
    X(sws_getCachedContext)                                                                                            \
    X(sws_scale)                                                                                                       \
    X(sws_freeContext)

#define ZT_SWRESAMPLE_ENTRIES(X, O)                                                                                    \
    X(swresample_version)                                                                                              \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_init)                                                                                                        \
    X(swr_convert)                                                                                                     \
    X(swr_free)

#define ZT_AVCODEC_ENTRIES(X, O)                                                                                       \
    X(avcodec_version)                                                                                                 \
    X(avcodec_find_decoder)                                                                                            \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_flush_buffers)                                                                                           \
    X(avcodec_send_packet)                                                                                             \
    X(avcodec_receive_frame)                                                                                           \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_unref)

// The display matrix of a stream moves to the codec parameters in later FFmpeg versions: a
// library without the stream call reports no rotation.
#define ZT_AVFORMAT_ENTRIES(X, O)                                                                                      \
    X(avformat_version)                                                                                                \
    X(avformat_alloc_context)                                                                                          \
    X(avformat_open_input)                                                                                             \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_close_input)                                                                                            \
    X(avio_alloc_context)                                                                                              \
    X(avio_context_free)                                                                                               \
    X(avio_feof)                                                                                                       \
    X(av_read_frame)                                                                                                   \
    X(av_seek_frame)                                                                                                   \
    O(av_stream_get_side_data)

// Bound with the rest for a complete set; the layer calls neither library beyond its version.
#define ZT_AVFILTER_ENTRIES(X, O) X(avfilter_version)

#define ZT_AVDEVICE_ENTRIES(X, O)                                                                                      \
    X(avdevice_version)                                                                                                \
    X(avdevice_register_all)

namespace zt {

#define ZT_FFMPEG_SLOT(name) decltype(&::name) name = nullptr;
struct FFmpegEntryTable {
    ZT_AVUTIL_ENTRIES(ZT_FFMPEG_SLOT, ZT_FFMPEG_SLOT)
    ZT_SWSCALE_ENTRIES(ZT_FFMPEG_SLOT, ZT_FFMPEG_SLOT)
    ZT_SWRESAMPLE_ENTRIES(ZT_FFMPEG_SLOT, ZT_FFMPEG_SLOT)
    ZT_AVCODEC_ENTRIES(ZT_FFMPEG_SLOT, ZT_FFMPEG_SLOT)
    ZT_AVFORMAT_ENTRIES(ZT_FFMPEG_SLOT, ZT_FFMPEG_SLOT)
    ZT_AVFILTER_ENTRIES(ZT_FFMPEG_SLOT, ZT_FFMPEG_SLOT)
    ZT_AVDEVICE_ENTRIES(ZT_FFMPEG_SLOT, ZT_FFMPEG_SLOT)
};
#undef ZT_FFMPEG_SLOT

// The one process-wide table every FFmpeg call goes through.
extern FFmpegEntryTable ffmpegEntryTable;

// Looks the entry up in the module and stores its address, or null, in the slot; the path
// names the library in the log line of a missing required entry. False when a required entry
// is missing.
bool bindFFmpegEntry(const String& libraryPath, host::HMODULE module, const char* name, void*& address, bool optional);
template <typename Function>
bool bindFFmpegEntry(const String& libraryPath, host::HMODULE module, const char* name, Function& slot, bool optional) {
    void* address = nullptr;
    const bool bound = bindFFmpegEntry(libraryPath, module, name, address, optional);
    slot = reinterpret_cast<Function>(address);
    return bound;
}

// One bind and one unbind routine per library. A bind routine resolves every entry of its
// library and checks the library's major version against the one the layer was built for;
// false (logged) when an entry is missing or the version differs. Unbinding sets the library's
// slots back to null.
bool bindAvutil(const String& libraryPath, host::HMODULE module);
bool bindSwscale(const String& libraryPath, host::HMODULE module);
bool bindSwresample(const String& libraryPath, host::HMODULE module);
bool bindAvcodec(const String& libraryPath, host::HMODULE module);
bool bindAvformat(const String& libraryPath, host::HMODULE module);
bool bindAvfilter(const String& libraryPath, host::HMODULE module);
// Also registers the device formats at once, before any input is opened.
bool bindAvdevice(const String& libraryPath, host::HMODULE module);
void unbindAvutil();
void unbindSwscale();
void unbindSwresample();
void unbindAvcodec();
void unbindAvformat();
void unbindAvfilter();
void unbindAvdevice();

} // namespace zt

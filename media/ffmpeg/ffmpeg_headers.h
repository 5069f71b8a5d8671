#pragma once
// FFmpeg's public headers, for its types, constants and the types of its functions. Nothing
// here is linked: the functions are called through the entry table (ffmpeg_entries.h).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

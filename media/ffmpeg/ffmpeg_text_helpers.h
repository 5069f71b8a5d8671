#pragma once
// Texts from FFmpeg: error messages, dictionary values and codec names. FFmpeg's texts are
// UTF-8 both ways.
#include "foundation/core/types.h"
#include "media/ffmpeg/ffmpeg_headers.h"

namespace zt {

// FFmpeg's message for the code, or a fixed text with the number when it has none; behind the
// name and a separator when a name is given.
String ffmpegErrorText(const String& name, int32_t code);
// The value of the key (case ignored), or the default when the dictionary has no such entry.
String ffmpegDictionaryValue(const AVDictionary* dictionary, const String& key, const String& fallback);
// The upper-cased short name of the decoder FFmpeg has for the context's codec, a few names
// shown in their usual form ("H.264"); empty when there is no decoder.
String codecDisplayName(const AVCodecContext* context);
String codecDisplayName(AVCodecID codecId);

} // namespace zt

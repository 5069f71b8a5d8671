/*
 * Converts between FFmpeg's UTF-8 texts and the program's own strings. FFmpeg is called through
 * the entry table, so its libraries must be bound before these functions query it.
 */
#include "media/ffmpeg/ffmpeg_text_helpers.h"

#include <cstring>

#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/media_texts.h"

namespace zt {

String ffmpegErrorText(const String& name, int32_t code) {
    char message[256] = {};
    // A negative result means FFmpeg has no description for the code, so the number itself goes
    // into the text.
    const String text = ffmpegEntryTable.av_strerror(code, message, sizeof message) >= 0
                            ? utf8ToUtf16(message)
                            : mediaTexts::unknownErrorStart + intToStr(code) + mediaTexts::unknownErrorEnd;
    return name.empty() ? text : name + mediaTexts::errorNameSeparator + text;
}

String ffmpegDictionaryValue(const AVDictionary* dictionary, const String& key, const String& fallback) {
    // The null entry starts the search at the beginning, and flags of 0 ask for the whole key, not
    // a prefix.
    const AVDictionaryEntry* entry = ffmpegEntryTable.av_dict_get(dictionary, utf16ToUtf8(key).c_str(), nullptr, 0);
    // An entry with an empty value yields that empty text; the fallback stands in only for a
    // missing entry or value.
    return entry && entry->value ? utf8ToUtf16(entry->value) : fallback;
}

String codecDisplayName(const AVCodecContext* context) {
    return context ? codecDisplayName(context->codec_id) : String();
}

String codecDisplayName(AVCodecID codecId) {
    const AVCodec* decoder = ffmpegEntryTable.avcodec_find_decoder(codecId);
    if (!decoder || !decoder->name) return {};
    if (std::strcmp(decoder->name, mediaTexts::codecNameH264) == 0) return mediaTexts::codecDisplayH264;
    if (std::strcmp(decoder->name, mediaTexts::codecNameMp3) == 0) return mediaTexts::codecDisplayMp3;
    // For example, "aac" becomes "AAC".
    return upperCase(utf8ToUtf16(decoder->name));
}

} // namespace zt

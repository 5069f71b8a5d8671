/*
 * Checks the texts made from FFmpeg's values: error codes with an optional name in front,
 * dictionary values with a default, and the display names of codecs. Error texts and the codec
 * context come through the entry table, so the fixture first makes sure that the libraries are
 * loaded.
 */
#include "media/ffmpeg/ffmpeg_text_helpers.h"

#include <gtest/gtest.h>

#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_availability.h"

namespace zt::test {
namespace {

class FFmpegTexts : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test calls through an empty
    // table.
    void SetUp() override { ASSERT_TRUE(isMediaAvailable()); }
};

TEST_F(FFmpegTexts, ErrorTextsComeFromFFmpegBehindTheName) {
    EXPECT_EQ(ffmpegErrorText({}, AVERROR_EOF), u"End of file");
    // The separator belongs to the name: with an empty name, as above, the text starts directly
    // with the message.
    EXPECT_EQ(ffmpegErrorText(u"clip.mp4", AVERROR_INVALIDDATA), u"clip.mp4: Invalid data found when processing input");
    EXPECT_EQ(ffmpegErrorText({}, AVERROR(ENOENT)), u"No such file or directory");
}

TEST_F(FFmpegTexts, AnUnknownCodeGivesTheNumber) {
    EXPECT_EQ(ffmpegErrorText({}, -123456789), u"Unknown FFmpeg error (-123456789)");
    EXPECT_EQ(ffmpegErrorText(u"x", -123456789), u"x: Unknown FFmpeg error (-123456789)");
}

TEST_F(FFmpegTexts, ANullDictionaryGivesTheDefault) {
    EXPECT_EQ(ffmpegDictionaryValue(nullptr, u"title", u"none"), u"none");
}

TEST_F(FFmpegTexts, CodecNamesUpperCasedWithTheirUsualForms) {
    struct Case {
        AVCodecID id;
        const char16_t* name;
    };
    const Case cases[] = {
        {AV_CODEC_ID_H264, u"H.264"},  {AV_CODEC_ID_HEVC, u"HEVC"}, {AV_CODEC_ID_VP9, u"VP9"},
        {AV_CODEC_ID_MPEG4, u"MPEG4"}, {AV_CODEC_ID_MP3, u"MP3"},   {AV_CODEC_ID_NONE, u""},
    };
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    AVCodecContext* context = ff.avcodec_alloc_context3(nullptr);
    ASSERT_NE(context, nullptr);
    for (const Case& c : cases) {
        // One context without a codec serves for all cases, since the id is the only field changed
        // between them.
        context->codec_id = c.id;
        EXPECT_EQ(codecDisplayName(context), c.name) << c.id;
    }
    ff.avcodec_free_context(&context);
    // A null context gives an empty name, the same answer as AV_CODEC_ID_NONE.
    EXPECT_EQ(codecDisplayName(nullptr), u"");
}

} // namespace
} // namespace zt::test

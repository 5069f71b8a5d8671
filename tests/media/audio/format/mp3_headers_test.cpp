/*
 * Checks the MP3 header functions against hand-built byte arrays, with no file, stream or decoder
 * involved. Raw bytes go through decodeMp3Header into an Mp3FrameHeader, and frame length, sample
 * count and VBR header offset are then worked out from that struct. Header validity, the ID3v2 tag
 * size and the Xing and VBRI headers are read straight from bytes. Tables with a `what` text print
 * it on failure to name the row.
 */
#include "media/audio/format/mp3_headers.h"

#include <gtest/gtest.h>

#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// Each refused row changes one field of the first, valid header, so a failure points to one check.
// 0xEB, for example, turns the version bits of 0xFB from 11 to 01 and leaves the others alone.
TEST(Mp3Headers, ValidHeadersFollowTheStandard) {
    struct Case {
        const char* what;
        uint8_t bytes[4];
        bool valid;
    };
    const Case cases[] = {
        {"MPEG-1 Layer III", {0xFF, 0xFB, 0x90, 0x00}, true},
        {"MPEG-2.5 Layer III", {0xFF, 0xE3, 0x18, 0xC0}, true},
        {"no sync byte", {0xFE, 0xFB, 0x90, 0x00}, false},
        {"sync bits of byte 1 incomplete", {0xFF, 0xDB, 0x90, 0x00}, false},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x00}, false},
        {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}, false},
        {"free format", {0xFF, 0xFB, 0x00, 0x00}, false},
        {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x00}, false},
        {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}, false},
        {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x02}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidMp3Header(c.bytes), c.valid) << c.what;
}

// Layer III lengths are samples / 8 * bitrate / sample rate, rounded down, plus one byte when
// padded: 144 * 128000 / 44100 = 417.9 gives 417, or 418 with padding. MPEG-2 has half the
// samples, so 72 * 64000 / 22050 gives 208.
TEST(Mp3Headers, FrameLengthsByVersionAndLayer) {
    struct Case {
        const char* what;
        uint8_t bytes[4];
        uint32_t length;
        uint32_t samples;
    };
    const Case cases[] = {
        {"MPEG-1 Layer III 128k 44.1k", {0xFF, 0xFB, 0x90, 0x00}, 417, 1152},
        {"MPEG-1 Layer III padded", {0xFF, 0xFB, 0x92, 0x00}, 418, 1152},
        {"MPEG-2 Layer III 64k 22.05k", {0xFF, 0xF3, 0x80, 0x00}, 208, 576},
        {"MPEG-2.5 Layer III 8k 8k", {0xFF, 0xE3, 0x18, 0x00}, 72, 576},
        {"MPEG-1 Layer II 192k 48k", {0xFF, 0xFD, 0xA4, 0x00}, 576, 1152},
        {"MPEG-1 Layer I 32k 44.1k padded by 4", {0xFF, 0xFF, 0x12, 0x00}, 38, 384},
    };
    for (const Case& c : cases) {
        const Mp3FrameHeader header = decodeMp3Header(c.bytes);
        EXPECT_EQ(mp3FrameLength(header), c.length) << c.what;
        EXPECT_EQ(header.samplesPerFrame(), c.samples) << c.what;
    }
}

TEST(Mp3Headers, DecodedFields) {
    const uint8_t bytes[4] = {0xFF, 0xFA, 0x93, 0xC5};
    const Mp3FrameHeader h = decodeMp3Header(bytes);
    // Version and layer keep their raw bit values: 0xFA holds 11 for MPEG-1 and 01 for Layer III.
    // Its lowest bit is clear, which means that a CRC is present.
    EXPECT_EQ(h.version, 3);
    EXPECT_EQ(h.layer, 1);
    EXPECT_TRUE(h.protectedByCrc);
    EXPECT_EQ(h.bitrateKbps(), 128u);
    EXPECT_EQ(h.sampleRate(), 44100u);
    EXPECT_TRUE(h.padding);
    EXPECT_TRUE(h.privateBit);
    EXPECT_TRUE(h.isMono());
    EXPECT_FALSE(h.copyright);
    EXPECT_TRUE(h.original);
    EXPECT_EQ(h.emphasis, 1);
    // Four header bytes plus 17 of mono side information; the CRC of this frame does not move the
    // offset.
    EXPECT_EQ(vbrHeaderOffset(h), 21);
}

// Size bytes carry seven bits each and the 10-byte tag header is counted in: 0x1F * 128 + 0x76 =
// 4086, plus 10 is 4096. Zero means that no valid tag starts here.
TEST(Mp3Headers, Id3v2TagSize) {
    struct Case {
        const char* what;
        uint8_t bytes[10];
        uint32_t size;
    };
    const Case cases[] = {
        {"4096 bytes in all", {'I', 'D', '3', 4, 0, 0, 0, 0, 0x1F, 0x76}, 4096},
        {"largest", {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, 0x0FFFFFFF + 10},
        {"no tag", {'I', 'D', '4', 4, 0, 0, 0, 0, 0x1F, 0x76}, 0},
        {"version 0xFF", {'I', 'D', '3', 0xFF, 0, 0, 0, 0, 0x1F, 0x76}, 0},
        {"revision 0xFF", {'I', 'D', '3', 4, 0xFF, 0, 0, 0, 0x1F, 0x76}, 0},
        {"size byte with its top bit", {'I', 'D', '3', 4, 0, 0, 0, 0, 0x80, 0x76}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(id3v2TagSize(c.bytes), c.size) << c.what;
}

TEST(Mp3Headers, VbrHeaderPlaces) {
    struct Case {
        uint8_t bytes[4];
        int32_t offset;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, 36},
        {{0xFF, 0xFB, 0x90, 0xC0}, 21},
        {{0xFF, 0xF3, 0x80, 0x00}, 21},
        {{0xFF, 0xF3, 0x80, 0xC0}, 13},
    };
    // The side information after the 4 header bytes sets the place: 32 bytes for MPEG-1 stereo, 17
    // for MPEG-1 mono or MPEG-2 stereo, 9 for MPEG-2 mono.
    for (const Case& c : cases) EXPECT_EQ(vbrHeaderOffset(decodeMp3Header(c.bytes)), c.offset);
    const uint8_t xing[16] = {'X', 'i', 'n', 'g', 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0, 0x01, 0, 0};
    const VbrHeader x = readXingHeader(xing);
    EXPECT_TRUE(x.found);
    EXPECT_EQ(x.frameCount, 1000u);
    EXPECT_EQ(x.byteCount, 0x10000u);
    // VBRI stores the byte count (offset 10) before the frame count (offset 14), the reverse of
    // Xing, which has frames at 8 and bytes at 12.
    const uint8_t vbri[18] = {'V', 'B', 'R', 'I', 0, 1, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0x02, 0x00};
    const VbrHeader v = readVbriHeader(vbri);
    EXPECT_TRUE(v.found);
    EXPECT_EQ(v.byteCount, 0x10000u);
    EXPECT_EQ(v.frameCount, 0x200u);
    EXPECT_FALSE(readXingHeader(vbri).found);
    EXPECT_FALSE(readVbriHeader(xing).found);
}

} // namespace
} // namespace zt::test

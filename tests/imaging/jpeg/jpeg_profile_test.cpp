/*
 * Feeds hand-built marker sequences to extractJpegIccProfile and checks the profile it joins and
 * the lines it logs. segment() and join() assemble the files from small pieces, so a test can
 * place, number or cut them freely without an encoder. The fixture swaps the global log hook for
 * one that collects lines, and puts the old hook back after the test.
 */
#include "imaging/jpeg/jpeg_profile.h"

#include <gtest/gtest.h>

#include "foundation/logging/logging.h"
#include "tests/imaging/jpeg/jpeg_test_files.h"
#include "tests/imaging/png/png_test_files.h"

namespace zt {
namespace {

using test::iccSegment;

// A marker segment: FF, the marker, the big-endian length (payload + 2), the payload.
Bytes segment(uint8_t marker, const Bytes& payload) {
    // The length counts its own two bytes but not the marker: a 3-byte payload is written with
    // length 00 05. Payloads above 65533 bytes would not fit the field.
    const std::size_t length = payload.size() + 2;
    Bytes bytes{0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// SOI stands alone, without length or payload, so segment() cannot build it.
const Bytes soi{0xFF, 0xD8};
const Bytes sos = segment(0xDA, {1, 1, 0, 0, 63, 0}); // one component, spectral 0..63
const Bytes app0 = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const Bytes first{10, 11, 12};
const Bytes second{20, 21};

// The hook lambda captures nothing, so it finds the running test's lines through this pointer. It
// is null outside a test.
std::vector<String>* loggedLines = nullptr;

class JpegProfile : public testing::Test {
protected:
    void SetUp() override {
        loggedLines = &lines;
        saved = std::exchange(logTextHook, [](const String& text) { loggedLines->push_back(text); });
    }
    void TearDown() override {
        // The old hook returns before the pointer is cleared, so that no log call can go through a
        // null pointer.
        logTextHook = saved;
        loggedLines = nullptr;
    }
    Bytes extract(const Bytes& file) {
        auto stream = test::memoryStream(file);
        return extractJpegIccProfile(*stream);
    }
    std::vector<String> lines;
    LogTextHook saved = nullptr;
};

TEST_F(JpegProfile, JoinsTheNumberedPiecesOfTheProfile) {
    const Bytes joined{10, 11, 12, 20, 21};
    // Piece numbers run from 1 to the count, so 0 of 1 and 2 of 1 are both refused. A profile with
    // a missing piece comes back empty, not in part. The fill byte case has no SOS, which shows
    // that a complete profile is also returned when the data simply ends.
    struct Case {
        const char* name;
        Bytes file;
        Bytes profile;
    } cases[] = {
        {"one piece", join({soi, app0, segment(0xE2, iccSegment(1, 1, first)), sos}), first},
        {"two pieces",
         join({soi, segment(0xE2, iccSegment(1, 2, first)), segment(0xE2, iccSegment(2, 2, second)), sos}), joined},
        {"pieces out of order",
         join({soi, segment(0xE2, iccSegment(2, 2, second)), segment(0xE2, iccSegment(1, 2, first)), sos}), joined},
        // Shorter than the ICC header, and another kind of APP2: neither is a piece.
        {"short and foreign APP2 skipped",
         join({soi, segment(0xE2, {1, 2, 3}), segment(0xE2, Bytes(20, 'z')), segment(0xE2, iccSegment(1, 1, first)),
               sos}),
         first},
        {"a piece missing", join({soi, segment(0xE2, iccSegment(1, 2, first)), sos}), {}},
        {"a piece after the scan", join({soi, sos, segment(0xE2, iccSegment(1, 1, first))}), {}},
        {"piece numbers out of range",
         join({soi, segment(0xE2, iccSegment(0, 1, first)), segment(0xE2, iccSegment(2, 1, first)), sos}),
         {}},
        {"not starting with SOI", join({app0, segment(0xE2, iccSegment(1, 1, first))}), {}},
        {"fill bytes before a marker", join({soi, {0xFF, 0xFF}, segment(0xE2, iccSegment(1, 1, first))}), first},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extract(c.file), c.profile);
    }
}

TEST_F(JpegProfile, ScansFromTheStreamPosition) {
    // A scan from 0 would meet a zero byte instead of SOI and return nothing.
    Bytes file = join({{0, 0, 0}, soi, segment(0xE2, iccSegment(1, 1, first)), sos});
    auto stream = test::memoryStream(file);
    stream->seek(3);
    EXPECT_EQ(extractJpegIccProfile(*stream), first);
}

TEST_F(JpegProfile, LogsWhatItCannotParse) {
    // The reported position is where the failed read began, not where the data stops. The last
    // case has 22 bytes, but its piece starts at 2 (SOI) + 2 (marker) + 2 (length) + 14 (ICC
    // header) = 20.
    const Bytes withProfile = join({soi, segment(0xE2, iccSegment(1, 1, first))});
    struct Case {
        const char* name;
        Bytes file;
        const char16_t* line;
    } cases[] = {
        {"no marker", join({soi, {0x12}}), u"JPEG profile scan: no marker at position 2"},
        {"cut in a length", join({soi, {0xFF, 0xE2, 0x00}}), u"JPEG profile scan: data ends at position 4"},
        {"cut in a piece", Bytes(withProfile.begin(), withProfile.end() - 1),
         u"JPEG profile scan: data ends at position 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        EXPECT_TRUE(extract(c.file).empty());
        ASSERT_FALSE(lines.empty());
        // Just the last line is compared, so earlier lines may be logged as well.
        EXPECT_EQ(lines.back(), c.line);
    }
    lines.clear();
    // One fill byte between the marker's 0xFF and the marker.
    extract(join({soi, {0xFF}, segment(0xE2, iccSegment(1, 1, first))}));
    ASSERT_EQ(lines.size(), 1u);
    // The 0xFF at 2 is taken as the start of a marker, so the one at 3, found where the marker
    // code should be, is reported as the fill byte.
    EXPECT_EQ(lines[0], u"JPEG profile scan: fill byte at position 3");
}

} // namespace
} // namespace zt

/*
 * Pins down the byte-level behaviour that streams share: exact reads and writes, text helpers,
 * argument checks, copying and loading, then the growth of memory streams, string streams and
 * loadFileBytes. Plain memory streams hold the data, while ProbeStream records the count of each
 * transfer, misreports its size or moves fewer bytes than asked, which exposes the chunking and
 * the short-transfer errors. The last test replaces the global open hooks and must put them back,
 * since other tests in the program call them.
 */
#include "foundation/streams/stream.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "tests/foundation/streams/probe_stream.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::contentOf;
using test::ProbeStream;

// The write leaves the position at the end, so the stream is rewound before it is handed out for
// reading.
Ref<MemoryStream> memoryWith(const Bytes& bytes) {
    auto s = MemoryStream::create();
    s->writeFrom(bytes.data(), int32_t(bytes.size()) - 1, int32_t(bytes.size()));
    s->seek(0);
    return s;
}

// One row of the exact-read table. A double holds every 32-bit integer and 1.5 exactly, so one
// result type serves all rows. The large readInt64 value needs 54 significant bits, one more than
// a double has, so that row compares inside the lambda and returns 1 for a match.
struct ExactRead {
    const char* name;
    Bytes bytes;
    std::function<double(Stream&)> read;
    double expected;
};

TEST(StreamExactReads, AssembleEveryWidthAndOrderAndFailOnAShortStream) {
    const ExactRead cases[] = {
        {"readByte", {0xFE}, [](Stream& s) { return s.readByte(); }, 254},
        {"readWord", {0x34, 0x12}, [](Stream& s) { return s.readWord(); }, 0x1234},
        {"readWordBigEndian", {0xFF, 0xFE}, [](Stream& s) { return s.readWordBigEndian(); }, 65534},
        {"readInt16BigEndian", {0xFF, 0xFE}, [](Stream& s) { return s.readInt16BigEndian(); }, -2},
        {"readInt32", {0xFE, 0xFF, 0xFF, 0xFF}, [](Stream& s) { return s.readInt32(); }, -2},
        {"readUInt32", {0xFE, 0xFF, 0xFF, 0xFF}, [](Stream& s) { return s.readUInt32(); }, 4294967294.0},
        {"readInt32BigEndian", {0x00, 0x00, 0x01, 0x00}, [](Stream& s) { return s.readInt32BigEndian(); }, 256},
        {"readInt32BigEndian", {0xFF, 0xFF, 0xFF, 0xFE}, [](Stream& s) { return s.readInt32BigEndian(); }, -2},
        {"readUInt32BigEndian",
         {0xFF, 0xFF, 0xFF, 0xFE},
         [](Stream& s) { return s.readUInt32BigEndian(); },
         4294967294.0},
        // 0x0102030405060708 little-endian: the low byte first.
        {"readInt64",
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
         [](Stream& s) { return double(s.readInt64() == 0x0102030405060708); },
         1},
        {"readInt64",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](Stream& s) { return double(s.readInt64()); },
         -1},
        // 1.5f is 0x3FC00000.
        {"readFloat", {0x00, 0x00, 0xC0, 0x3F}, [](Stream& s) { return s.readFloat(); }, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto whole = memoryWith(c.bytes);
        EXPECT_EQ(c.read(*whole), c.expected);
        EXPECT_EQ(whole->position(), int64_t(c.bytes.size()));

        // One byte less than the value needs. For readByte this leaves an empty stream.
        Bytes cut(c.bytes.begin(), c.bytes.end() - 1);
        auto shortStream = memoryWith(cut);
        EXPECT_THROW(c.read(*shortStream), StreamReadError);
        // What did arrive is consumed.
        EXPECT_EQ(shortStream->position(), int64_t(cut.size()));
    }
}

TEST(StreamExactReads, GatherBytesFromReadsThatComeShort) {
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    auto s = ProbeStream::create(data);
    s->readLimit = 3;
    uint8_t buffer[8] = {};
    s->readExact(buffer, 8);
    EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(data.begin(), data.begin() + 8));
    // Each request asks for what is still missing: 8, then 5 after three bytes arrive, then 2.
    EXPECT_EQ(s->reads, (std::vector<int32_t>{8, 5, 2}));
    EXPECT_EQ(s->readFully(buffer, 8), 2); // only the end of the data stops it
    EXPECT_EQ(buffer[1], 10);
    // Four bytes remain after offset 6, so asking for five fails, yet all four are consumed and
    // the position ends at 10.
    s->seek(6);
    EXPECT_THROW(s->readExact(buffer, 5), StreamReadError);
    EXPECT_EQ(s->position(), 10);
    EXPECT_EQ(s->readFully(buffer, 0), 0);
}

TEST(StreamExactWrites, AreLittleEndianAndFailWhenWrittenShort) {
    auto s = MemoryStream::create();
    s->writeByte(0xAB);
    s->writeWord(0x1234);
    s->writeInt32(-2);
    s->writeUInt32(0x01020304);
    s->writeFloat(1.5f);
    s->writeUInt32BigEndian(0x01020304);
    EXPECT_EQ(contentOf(*s), (Bytes{0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0,
                                    0x3F, 0x01, 0x02, 0x03, 0x04}));

    auto narrow = ProbeStream::create();
    narrow->writeLimit = 3;
    EXPECT_THROW(narrow->writeUInt32(7), StreamWriteError);
    // The three bytes that fitted stay written; the error does not undo them.
    EXPECT_EQ(narrow->position(), 3);
}

TEST(StreamTextHelpers, WriteInChunksAndRaiseOnAShortChunk) {
    auto s = ProbeStream::create();
    s->writeAnsiText(AnsiString(5000, 'x'));
    EXPECT_EQ(s->writes, (std::vector<int32_t>{2048, 2048, 904}));

    auto u = ProbeStream::create();
    u->writeUtf16Text(String(1500, u'\x263A'));
    // 1500 characters are 3000 bytes, split by bytes and not by characters: 2048, then 952.
    EXPECT_EQ(u->writes, (std::vector<int32_t>{2048, 952}));
    EXPECT_EQ(u->memory()[0], 0x3A);
    EXPECT_EQ(u->memory()[1], 0x26);

    auto range = MemoryStream::create();
    // Range starts count from 1, and 0 is taken as 1. A count past the end is cut: from character
    // 5 of "abcdef" only "ef" is left. The UTF-16 range writes 'z' as two bytes, low byte first.
    range->writeAnsiTextRange("abcdef", 0, 3);
    range->writeAnsiTextRange("abcdef", 5, 100);
    range->writeUtf16TextRange(u"xyz", 3, 1);
    EXPECT_EQ(contentOf(*range), (Bytes{'a', 'b', 'c', 'e', 'f', 'z', 0}));

    auto narrow = ProbeStream::create();
    narrow->writeLimit = 100;
    EXPECT_THROW(narrow->writeAnsiText(AnsiString(300, 'x')), StreamWriteError);
    EXPECT_THROW(narrow->writeUtf16Text(u"more than fifty characters of text to overflow a write of 100 bytes"),
                 StreamWriteError);
}

TEST(StreamTextHelpers, ReadIntoAnExistingTextAndStopAtAShortChunk) {
    // "AB" then an odd last byte.
    auto s = memoryWith({'A', 0, 'B', 0, 'C'});
    String text = u"......";
    // Start 2 is the second character. Only whole characters count, so the odd byte adds nothing
    // to the result and the text keeps its length.
    EXPECT_EQ(readUtf16Text(*s, text, 2, 100), 2);
    EXPECT_EQ(text, u".AB...");

    // 3000 bytes arrive as chunks of 1024, 1024 and 952: the count is cut to the text.
    Bytes wide(3000, 0);
    for (size_t i = 0; i < wide.size(); i += 2) wide[i] = 'w';
    auto w = ProbeStream::create(wide);
    String long_(2000, u'-');
    EXPECT_EQ(readUtf16Text(*w, long_, 1, 0x7FFFFFFF), 1500);
    // The third request is for a full 1024 bytes but yields 952. That short chunk ends the loop,
    // so there is no fourth read.
    EXPECT_EQ(w->reads, (std::vector<int32_t>{1024, 1024, 1024}));
    EXPECT_EQ(long_.find(u'-'), 1500u);

    auto a = memoryWith({'x', 'y', 'z'});
    AnsiString ansi = "-----";
    // Start 0 acts like start 1. The next call starts at 5, where one character of room is left,
    // so its count of 10 is cut to 1.
    EXPECT_EQ(readAnsiText(*a, ansi, 0, 2), 2);
    EXPECT_EQ(ansi, "xy---");
    EXPECT_EQ(readAnsiText(*a, ansi, 5, 10), 1);
    EXPECT_EQ(ansi, "xy--z");
    EXPECT_EQ(readAnsiText(*a, ansi, 1, 10), 0);
}

TEST(StreamBuffers, BadCountsAreAssertionsAndOffsetsAreClamped) {
    auto s = memoryWith({1, 2, 3, 4});
    uint8_t buffer[4] = {};
    // The arguments are the last index, the offset and the count. Offset 2 plus count 3 needs five
    // bytes of a four-byte buffer, which is an assertion, and the position does not move.
    EXPECT_ASSERTION(s->read(buffer, 3, 0, -1), "negative");
    EXPECT_ASSERTION(s->read(buffer, 3, 2, 3), "past the end");
    EXPECT_ASSERTION(s->write(buffer, 3, 0, 5), "past the end");
    EXPECT_ASSERTION(s->write(buffer, 3, 1, -4), "negative");
    EXPECT_EQ(s->position(), 0);

    // An offset beyond the last index gives 0 and no assertion, although 4 + 1 also exceeds the
    // buffer. A negative offset is raised to 0.
    EXPECT_EQ(s->read(buffer, 3, 4, 1), 0);
    EXPECT_EQ(s->position(), 0);
    EXPECT_EQ(s->read(buffer, 3, -7, 2), 2);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(s->read(buffer, 3, 2, 2), 2);
    EXPECT_EQ(s->read(buffer, 3, 0, 4), 0);
    EXPECT_EQ(s->position(), 4);
}

TEST(MemoryStream, GrowsInTheStatedSteps) {
    auto s = MemoryStream::create();
    const uint8_t b = 7;
    std::vector<int64_t> seen;
    for (int i = 1; i <= 305; ++i) {
        s->writeFrom(&b, 0, 1);
        // Samples the capacity at chosen sizes. Byte 305 outgrows the 304 bytes reported at byte
        // 241, and the capacity doubles to 608.
        if (i == 1 || i == 33 || i == 241 || i == 305) seen.push_back(s->capacity());
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{16, 48, 304, 608}));
    EXPECT_EQ(s->size(), 305);
}

TEST(MemoryStream, RefusesToGrowPastTheLimit) {
    // Half a gigabyte, the largest size there is; one byte more is refused without an exception.
    auto s = MemoryStream::create();
    s->setSize(MemoryStream::maximumSize);
    s->seek(MemoryStream::maximumSize);
    const uint8_t b = 1;
    // writeFrom reports the refusal as a count of 0, while setSize raises an error for the same
    // limit.
    EXPECT_EQ(s->writeFrom(&b, 0, 1), 0);
    EXPECT_EQ(s->size(), MemoryStream::maximumSize);
    EXPECT_THROW(s->setSize(int64_t(MemoryStream::maximumSize) + 1), StreamError);

    // copyFrom cannot make room either, so its read comes up short.
    auto source = memoryWith({1, 2});
    EXPECT_THROW(s->copyFrom(*source, 2), StreamReadError);
}

TEST(MemoryStream, SeekAndSetSizeKeepThePositionInsideTheData) {
    auto s = memoryWith({1, 2, 3, 4, 5, 6, 7, 8});
    s->seek(-5);
    EXPECT_EQ(s->position(), 0);
    s->seek(18);
    EXPECT_EQ(s->position(), 8);
    // Cutting the size pulls the position back from 8 to 3 but keeps the 16-byte array. Growing to
    // 20 exceeds it, so the array is enlarged to exactly 20, and setSize(0) gives it up.
    s->setSize(3);
    EXPECT_EQ(s->position(), 3);
    EXPECT_EQ(s->capacity(), 16);
    s->setSize(20);
    EXPECT_EQ(s->capacity(), 20);
    // The bytes past the old size are whatever the array held.
    EXPECT_EQ(s->memory()[4], 5);
    s->setSize(0);
    EXPECT_EQ(s->capacity(), 0);
    EXPECT_EQ(s->position(), 0);
    s->seek(2);
    s->clear();
    EXPECT_EQ(s->size(), 0);
    EXPECT_EQ(s->position(), 0);
}

TEST(MemoryStream, CopyFromReadsTheSourceOnceAndFailsWhenItComesShort) {
    auto source = ProbeStream::create({1, 2, 3, 4, 5});
    source->seek(1);
    auto s = memoryWith({9});
    s->seek(1);
    // The request for 100 is first cut to the four bytes left in the source, so a single read of 4
    // is enough and nothing counts as short.
    EXPECT_EQ(s->copyFrom(*source, 100), 4);
    EXPECT_EQ(source->reads, std::vector<int32_t>{4});
    EXPECT_EQ(contentOf(*s), (Bytes{9, 2, 3, 4, 5}));
    EXPECT_EQ(s->position(), 5);

    auto liar = ProbeStream::create({1, 2});
    liar->reportedSize = 10;
    EXPECT_THROW(s->copyFrom(*liar, 10), StreamReadError);
}

TEST(Stream, LoadFromStreamOfUnknownSizeCopiesUntilTheSourceEnds) {
    Bytes content(70000);
    for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7);
    auto source = ProbeStream::create(content);
    source->reportedSize = -1;
    source->seek(123);
    auto s = memoryWith({1, 2, 3});
    s->loadFromStream(*source);
    EXPECT_EQ(contentOf(*s), content);
    // 70000 bytes arrive as 32768, 32768 and 4464. A short read does not end the copy; the fourth
    // read, which yields nothing, does.
    EXPECT_EQ(source->reads, (std::vector<int32_t>{32768, 32768, 32768, 32768}));
    EXPECT_EQ(source->position(), 123);
    EXPECT_EQ(s->position(), 0);
}

TEST(Stream, LoadFromStreamOfKnownSizeSizesFirstAndChecksTheCount) {
    auto source = memoryWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    source->seek(4);
    auto s = MemoryStream::create();
    s->loadFromStream(*source);
    // Sized to exactly 20 rather than grown in steps to 32.
    EXPECT_EQ(s->capacity(), 20);
    EXPECT_EQ(s->size(), 20);
    EXPECT_EQ(source->position(), 4);

    auto liar = ProbeStream::create({1, 2, 3});
    liar->reportedSize = 5;
    liar->seek(2);
    auto probe = ProbeStream::create();
    // The source claims five bytes and delivers three. Its position returns to 2 even though
    // loading fails.
    EXPECT_THROW(probe->loadFromStream(*liar), StreamError);
    EXPECT_EQ(liar->position(), 2);
    EXPECT_EQ(probe->position(), 0);
}

TEST(Stream, BaseCopyFromWritesInChunksAndFailsOnAShortWrite) {
    auto source = ProbeStream::create(Bytes(40000, 1));
    source->reportedSize = -1;
    auto target = ProbeStream::create();
    // Naming Stream:: bypasses virtual dispatch, so the chunked base version runs even though the
    // target is a memory stream: 35000 is 32768 plus 2232.
    EXPECT_EQ(target->Stream::copyFrom(*source, 35000), 35000);
    EXPECT_EQ(source->reads, (std::vector<int32_t>{32768, 2232}));
    EXPECT_EQ(target->writes, (std::vector<int32_t>{32768, 2232}));

    source->seek(0);
    auto narrow = ProbeStream::create();
    narrow->writeLimit = 1000;
    EXPECT_THROW(narrow->Stream::copyFrom(*source, 5000), StreamWriteError);
    EXPECT_EQ(narrow->size(), 1000);
}

TEST(StringStream, ReadsItsTextAndWritesIntoACopy) {
    AnsiString original = "hello";
    auto s = StringStream::create(original);
    EXPECT_EQ(s->size(), 5);
    uint8_t buffer[3];
    EXPECT_EQ(s->readInto(buffer, 2, 3), 3);
    EXPECT_EQ(buffer[2], 'l');
    // The read left the position at 3, so "p!" replaces "lo" and the length stays 5.
    s->writeAnsiText("p!");
    EXPECT_EQ(s->text(), "help!");
    EXPECT_EQ(original, "hello");
    s->writeAnsiText(" me");
    EXPECT_EQ(s->text(), "help! me");
    // The three extra bytes do not fit in the initial 5, so the array grows by 16 to 21.
    EXPECT_EQ(s->capacity(), 21);

    auto source = memoryWith({'X', 'Y'});
    s->seek(4);
    // Only two bytes are left in the source, so the count of 5 is cut and "XY" replaces the "! "
    // at offset 4.
    EXPECT_EQ(s->copyFrom(*source, 5), 2);
    EXPECT_EQ(s->text(), "helpXYme");
    s->setSize(2);
    EXPECT_EQ(s->text(), "he");
    s->clear();
    EXPECT_EQ(s->text(), "");
}

// Stands in for the read opener. "huge" reports 2^31 bytes, one more than an int32_t can hold,
// "liar" reports four bytes but has two, and an unlisted name gives null.
Ref<Stream> openFromTable(const String& name) {
    if (name == u"small") return memoryWith({1, 2, 3});
    if (name == u"huge") {
        auto s = ProbeStream::create();
        s->reportedSize = int64_t(1) << 31;
        return s;
    }
    if (name == u"liar") {
        auto s = ProbeStream::create({1, 2});
        s->reportedSize = 4;
        return s;
    }
    return nullptr;
}

TEST(LoadFileBytes, ReadsTheWholeStreamAndTurnsEveryFailureIntoFalse) {
    // Until the file-stream module installs its openers, the hooks fail an assertion.
    const OpenReadStreamHook savedRead = openReadStreamHook;
    const OpenWriteStreamHook savedWrite = openWriteStreamHook;
    startStreamModule();
    EXPECT_ASSERTION(openReadStreamHook(u"x"), "opener");
    EXPECT_ASSERTION(openWriteStreamHook(u"x", true), "opener");
    openWriteStreamHook = savedWrite;

    openReadStreamHook = openFromTable;
    Bytes bytes;
    EXPECT_TRUE(loadFileBytes(u"small", bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
    EXPECT_FALSE(loadFileBytes(u"missing", bytes));
    EXPECT_FALSE(loadFileBytes(u"huge", bytes));
    EXPECT_FALSE(loadFileBytes(u"liar", bytes));
    openReadStreamHook = savedRead;
}

} // namespace
} // namespace zt

/*
 * Checks decompression on top of zlib: two readable streams, one for the zlib format and one for
 * raw deflate, and an inflater that copies a whole source to a destination in one pass. Tests pack
 * generated bytes with zlib itself, wrap them in a probe stream that records its reads and writes,
 * and compare what comes out with the original. The streams run forward, so a rewind means
 * starting again from the place in the source where the compressed data began. Failures are told
 * apart by exception type and by zlib's own message texts.
 */
#include "foundation/streams/compression_stream.h"

#include <gtest/gtest.h>

#include "foundation/fixed_texts.h"
#include "foundation/streams/zlib_binding.h"
#include "tests/foundation/streams/probe_stream.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::contentOf;
using test::ProbeStream;

// Bytes that compress but not to nothing: a repeating ramp with a slow drift.
Bytes sampleData(size_t n) {
    Bytes data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t((i % 251) ^ (i / 1000));
    return data;
}

// windowBits 15 gives the zlib format, -15 raw deflate.
Bytes deflateWith(const Bytes& data, int windowBits, int level = 6) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is asked after the setup because it depends on the chosen settings. With that
    // much room a single call with Z_FINISH completes the stream.
    Bytes out(deflateBound(&z, uLong(data.size())));
    // zlib declares its input pointer without const but does not write through it.
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Ref<ProbeStream> streamOf(const Bytes& bytes) {
    return ProbeStream::create(bytes);
}

// Reads until a call returns 0, so short reads in between are fine. The second argument of
// readInto is the highest index of the buffer.
Bytes readAll(Stream& s, int32_t piece) {
    Bytes out;
    Bytes buffer(static_cast<size_t>(piece));
    while (int32_t n = s.readInto(buffer.data(), piece - 1, piece))
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
}

// Returns a marker text when nothing is thrown, so a missing exception shows up as a failed
// comparison.
std::string zlibErrorText(int code) {
    try {
        checkZlibResult(code);
    } catch (const ZlibStreamError& e) {
        return e.message();
    }
    return "(none)";
}

TEST(ZlibBinding, CheckResultRaisesZlibsTextForNegativeCodesOnly) {
    EXPECT_EQ(checkZlibResult(Z_OK), Z_OK);
    EXPECT_EQ(checkZlibResult(Z_STREAM_END), Z_STREAM_END);
    // This code is positive and passes through, so code that cannot supply a dictionary has to
    // treat it separately. The damaged-data test covers that case.
    EXPECT_EQ(checkZlibResult(Z_NEED_DICT), Z_NEED_DICT);
    EXPECT_EQ(zlibErrorText(Z_DATA_ERROR), "data error");
    EXPECT_EQ(zlibErrorText(Z_BUF_ERROR), "buffer error");
    EXPECT_EQ(zlibErrorText(Z_VERSION_ERROR), "incompatible version");
    // Past the end of zlib's table of ten messages.
    EXPECT_EQ(zlibErrorText(-8), texts::zlibUnknownError);
    EXPECT_EQ(zlibErrorText(-1000000), texts::zlibUnknownError);
    EXPECT_STREQ(zlibVersionText(), zlibVersion());
}

TEST(InflateStream, OneByteReadsGiveTheSameBytesAsOneLargeRead) {
    Bytes data = sampleData(200000);
    Bytes packed = deflateWith(data, MAX_WBITS);
    auto source = streamOf(packed);
    auto whole = InflateStream::create(*source);
    // The piece is larger than the data, so the first call has to deliver all 200000 bytes.
    EXPECT_EQ(readAll(*whole, 300000), data);
    EXPECT_EQ(whole->position(), 200000);
    uint8_t b;
    // Read twice, because the end must be a lasting state and not a one-time answer.
    EXPECT_EQ(whole->readInto(&b, 0, 1), 0);
    EXPECT_EQ(whole->readInto(&b, 0, 1), 0);
    // The unpacked length is not known in advance, so the stream reports -1.
    EXPECT_EQ(whole->size(), -1);

    auto again = streamOf(packed);
    auto bytewise = InflateStream::create(*again);
    EXPECT_EQ(readAll(*bytewise, 1), data);
    // The input comes in 64 KiB blocks.
    EXPECT_EQ(again->reads.front(), 65536);
}

TEST(InflateStream, StopsAtTheEndOfTheDataAndLeavesTheSourceAfterIt) {
    Bytes data = sampleData(1000);
    Bytes packed = deflateWith(data, MAX_WBITS);
    Bytes file{0xAA, 0xBB};
    file.insert(file.end(), packed.begin(), packed.end());
    file.insert(file.end(), {1, 2, 3});
    auto source = streamOf(file);
    // The compressed data is taken to begin where the source stands when the stream is created, so
    // the two leading bytes are passed over first.
    source->seek(2);
    int progress = 0;
    auto s = InflateStream::create(*source);
    s->setProgress([&](RefCountedObject& sender) {
        EXPECT_EQ(&sender, s.get());
        ++progress;
    });
    EXPECT_EQ(readAll(*s, 4096), data);
    // The whole file fits in one input block, and progress is reported once for it.
    EXPECT_EQ(progress, 1);
    // That block also took in the three trailing bytes. The source therefore stands at the end of
    // the file, not directly behind the compressed data.
    EXPECT_EQ(source->position(), int64_t(file.size()));
}

TEST(InflateStream, RewindsEvenWhenTheSourceWasMoved) {
    Bytes data = sampleData(5000);
    Bytes file{0x55};
    Bytes packed = deflateWith(data, MAX_WBITS);
    file.insert(file.end(), packed.begin(), packed.end());
    auto source = streamOf(file);
    source->seek(1);
    auto s = InflateStream::create(*source);
    uint8_t buffer[100];
    EXPECT_EQ(s->readInto(buffer, 99, 100), 100);
    // Moves the source behind the stream's back. The stream has to remember both its start, 1, and
    // its own place in the source.
    source->seek(3);
    s->seek(0);
    EXPECT_EQ(s->position(), 0);
    // Moved again after the rewind, so the stream must set the source's position when it next
    // fetches input and not only in seek.
    source->seek(2);
    EXPECT_EQ(readAll(*s, 777), data);
}

TEST(InflateStream, SeeksForwardByDecompressingAndRefusesToGoBack) {
    Bytes data = sampleData(30000);
    auto source = streamOf(deflateWith(data, MAX_WBITS));
    auto s = InflateStream::create(*source);
    // Origin 1 counts from the current position and origin 2 from the end. Skipped bytes are
    // decompressed and thrown away.
    EXPECT_EQ(s->seekTo(10000, 1), 10000);
    EXPECT_EQ(s->readByte(), data[10000]);
    s->seek(20000);
    EXPECT_EQ(s->readByte(), data[20000]);
    // The position is now 20001. Only a move forward or to 0 is accepted, so even a seek to the
    // current position raises an error.
    EXPECT_THROW(s->seek(5), ZlibStreamError);
    EXPECT_THROW(s->seek(s->position()), ZlibStreamError);
    EXPECT_THROW(s->seekTo(-1, 1), ZlibStreamError);
    EXPECT_THROW(s->seekTo(10, 2), ZlibStreamError);
    // Decompresses the rest to find the end, which makes the unpacked length known: 30000.
    EXPECT_EQ(s->seekTo(0, 2), 30000);
    // Past the end the forward move comes up short.
    s->seek(0);
    // All 30000 bytes are consumed before the shortfall is noticed, so the position stays at the
    // end of the data.
    EXPECT_THROW(s->seek(40000), StreamReadError);
    EXPECT_EQ(s->position(), 30000);
}

TEST(InflateStream, IsReadOnly) {
    auto source = streamOf(deflateWith(sampleData(10), MAX_WBITS));
    auto s = InflateStream::create(*source);
    EXPECT_THROW(s->writeByte(1), ZlibStreamError);
    EXPECT_THROW(s->setSize(3), ZlibStreamError);
}

TEST(InflateStream, DamagedDataRaisesZlibsText) {
    Bytes data = sampleData(4000);
    Bytes packed = deflateWith(data, MAX_WBITS);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    Bytes badBlock = packed;
    // The first block header after the two-byte zlib header: type 3 is reserved.
    badBlock[2] |= 0x06;
    Bytes badChecksum = packed;
    // Changes the last byte of the trailing checksum. The data itself still unpacks correctly, so
    // the error can appear only at the very end.
    badChecksum.back() ^= 0xFF;
    // The two header bytes, read as one big-endian number, must be divisible by 31. 0x789C is
    // 30876, or 31 * 996, so 0x789D fails. 0x78BB is 30907, or 31 * 997, so the last case passes
    // this check and gets as far as the dictionary.
    const Case cases[] = {
        // CMF 0x78, FLG 0x9C... with a wrong header check.
        {"header check", {0x78, 0x9D, 0x01, 0x02}, "data error"},
        {"reserved block type", badBlock, "data error"},
        {"Adler-32", badChecksum, "data error"},
        // CMF 0x78, FLG 0xBB: the preset-dictionary bit set, then a dictionary id.
        {"dictionary", {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}, "need dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = streamOf(c.bytes);
        // Stands outside the try block: creating the stream raises nothing, and the damage is
        // reported by the reads.
        auto s = InflateStream::create(*source);
        try {
            readAll(*s, 65536);
            ADD_FAILURE() << "no error";
        } catch (const ZlibStreamError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }

    // A truncated stream simply ends early.
    Bytes cut(packed.begin(), packed.begin() + long(packed.size() / 2));
    auto source = streamOf(cut);
    auto s = InflateStream::create(*source);
    Bytes got = readAll(*s, 1024);
    EXPECT_LT(got.size(), data.size());
    // What was delivered before the cut must be a correct beginning of the data.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
}

TEST(RawInflateStream, ReadsRawDeflateAndSkipsARepeatedSeek) {
    Bytes data = sampleData(20000);
    auto source = streamOf(deflateWith(data, -MAX_WBITS, 9));
    auto s = RawInflateStream::create(*source, 20000);
    // This is the figure given to create. The stream still reports its size as unknown.
    EXPECT_EQ(s->uncompressedSize(), 20000);
    EXPECT_EQ(s->size(), -1);
    s->seek(100);
    EXPECT_EQ(s->lastSought(), 100);
    EXPECT_EQ(s->readByte(), data[100]);
    // The same position again does nothing: lastSought does not follow reads.
    s->seek(100);
    EXPECT_EQ(s->position(), 101);
    // Zero differs from the last target, 100, so this seek is carried out and restarts the data.
    s->seek(0);
    EXPECT_EQ(s->lastSought(), 0);
    EXPECT_EQ(readAll(*s, 5000), data);

    // zlib-format data is not raw deflate.
    auto wrong = streamOf(deflateWith(data, MAX_WBITS));
    // The zlib header byte 0x78 has its three lowest bits clear, which raw deflate reads as a
    // stored block. The next bytes are then taken for its length and complement.
    auto r = RawInflateStream::create(*wrong, 20000);
    EXPECT_THROW(readAll(*r, 100), ZlibStreamError);
}

TEST(RawInflater, InflatesInOnePassWithProgress) {
    Bytes data = sampleData(100000);
    auto source = streamOf(deflateWith(data, -MAX_WBITS));
    auto destination = MemoryStream::create();
    auto inflater = RawInflater::create();
    int progress = 0;
    inflater->setProgress([&](RefCountedObject& sender) {
        EXPECT_EQ(&sender, inflater.get());
        ++progress;
    });
    inflateStreamToStream(*inflater, *source, *destination);
    EXPECT_EQ(contentOf(*destination), data);
    EXPECT_GE(progress, 4);
    // Each request is for a full block of 32768 bytes, including the last one, where less is left.
    for (int32_t n : source->reads) EXPECT_EQ(n, 32768);
}

TEST(RawInflater, ReportsDamageAShortDestinationAndTheStreamsOwnErrors) {
    Bytes data = sampleData(100000);
    Bytes packed = deflateWith(data, -MAX_WBITS);
    // One inflater serves all four runs below, three of which fail, so each run must start from
    // fresh state.
    auto inflater = RawInflater::create();

    auto source = streamOf(packed);
    auto narrow = ProbeStream::create();
    narrow->writeLimit = 100;
    try {
        inflateStreamToStream(*inflater, *source, *narrow);
        ADD_FAILURE() << "no error";
    } catch (const ZlibStreamError& e) {
        // A destination that takes fewer bytes than offered is reported as zlib's buffer error,
        // and the single recorded write shows that nothing is retried.
        EXPECT_EQ(e.message(), "buffer error");
    }
    EXPECT_EQ(narrow->writes.size(), 1u);

    // Block type 3 is reserved.
    auto damaged = streamOf({0x07, 0x00});
    auto destination = MemoryStream::create();
    EXPECT_THROW(inflateStreamToStream(*inflater, *damaged, *destination), ZlibStreamError);

    // The inflater can run again after a failure; an exception of the destination comes through.
    auto again = streamOf(packed);
    auto otherSource = streamOf(packed);
    // A decompressing stream cannot be written to, which makes it a destination that throws. It
    // has a source of its own, so it does not disturb the one being inflated.
    auto readOnly = InflateStream::create(*otherSource);
    try {
        inflateStreamToStream(*inflater, *again, *readOnly);
        ADD_FAILURE() << "no error";
    } catch (const ZlibStreamError& e) {
        // The text is that of the read-only stream, so the exception was neither replaced nor
        // turned into a zlib code on its way out.
        EXPECT_EQ(e.message(), texts::zlibStreamReadOnly);
    }
    auto third = streamOf(packed);
    auto good = MemoryStream::create();
    inflateStreamToStream(*inflater, *third, *good);
    EXPECT_EQ(contentOf(*good), data);
}

} // namespace
} // namespace zt

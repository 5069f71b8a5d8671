/*
 * Exercises three streams that wrap another one: a page cache, a window onto a byte range, and a
 * stream that combines bytes with a repeating key. The tests put a wrapper over a ProbeStream,
 * whose recorded read sizes, position and memory show what reached the source. A wrapper takes a
 * raw pointer and a flag saying whether it releases that pointer, so with false the test's own Ref
 * has to outlive it. Reads go through readSome, which turns a short transfer into a shorter
 * result.
 */
#include "foundation/streams/wrapper_streams.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/fixed_texts.h"
#include "tests/foundation/streams/probe_stream.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::contentOf;
using test::ProbeStream;

// The step 13 is odd, so the bytes repeat only after 256 indices and a read from a wrong offset
// nearby shows up as different data.
Bytes ramp(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 13 + 1);
    return b;
}

Bytes readSome(Stream& s, int32_t count) {
    Bytes out(static_cast<size_t>(count));
    // The second argument is the buffer's last index, not its size. Cutting out to the returned
    // count lets a short read be compared by length as well as by content.
    out.resize(static_cast<size_t>(s.readInto(out.data(), count - 1, count)));
    return out;
}

Bytes slice(const Bytes& b, size_t from, size_t n) {
    return Bytes(b.begin() + long(from), b.begin() + long(from + n));
}

TEST(WrapperStreams, FreeTheirSourceOnlyWhenTheyOwnIt) {
    using Make = Ref<Stream> (*)(Stream*, bool);
    const Make makers[] = {
        [](Stream* s, bool owns) -> Ref<Stream> { return PageCachedStream::create(s, owns, 64); },
        [](Stream* s, bool owns) -> Ref<Stream> { return WindowStream::create(s, 0, 1, owns); },
        [](Stream* s, bool owns) -> Ref<Stream> { return XorStream::create(s, owns, "k"); },
    };
    for (Make make : makers) {
        for (bool owns : {false, true}) {
            auto source = ProbeStream::create({1, 2});
            // The extra reference is the one an owning wrapper gives up. The count goes from 1 to
            // 2 and back to 1 when owns is true; otherwise it stays 2 and the test releases it
            // below.
            source->addRef();
            make(source.get(), owns).reset();
            EXPECT_EQ(source->referenceCount(), owns ? 1 : 2);
            if (!owns) source->release();
        }
    }
    EXPECT_ASSERTION(PageCachedStream::create(nullptr, false, 64), "source");
    EXPECT_ASSERTION(XorStream::create(nullptr, false, "k"), "source");
    auto source = ProbeStream::create();
    // Zero is rejected, while a small size such as 10 is accepted and raised to 64, as the next
    // test shows.
    EXPECT_ASSERTION(PageCachedStream::create(source.get(), false, 0), "page size");
    EXPECT_ASSERTION(XorStream::create(source.get(), false, ""), "empty key");
}

TEST(PageCachedStream, ReadsEachPageOnceAndServesRereadsFromTheCache) {
    Bytes data = ramp(1000);
    auto source = ProbeStream::create(data);
    auto s = PageCachedStream::create(source.get(), false, 10);
    EXPECT_EQ(s->pageSize(), 64);
    // Bytes 0 to 99 touch pages 0 and 1, so two whole pages of 64 are fetched and the cache holds
    // 128 bytes.
    EXPECT_EQ(readSome(*s, 100), slice(data, 0, 100));
    EXPECT_EQ(source->reads, (std::vector<int32_t>{64, 64}));
    EXPECT_EQ(s->capacity(), 128);
    s->seek(5);
    EXPECT_EQ(readSome(*s, 10), slice(data, 5, 10));
    EXPECT_EQ(source->reads.size(), 2u);
    // Across the page boundary at 128 the cache doubles to 256.
    s->seek(120);
    EXPECT_EQ(readSome(*s, 20), slice(data, 120, 20));
    EXPECT_EQ(source->reads, (std::vector<int32_t>{64, 64, 64}));
    EXPECT_EQ(s->capacity(), 256);
    EXPECT_EQ(s->size(), 1000);
}

TEST(PageCachedStream, StaysInsideTheSourceAndWritesOnlyTheCache) {
    Bytes data = ramp(1000);
    auto source = ProbeStream::create(data);
    auto s = PageCachedStream::create(source.get(), false, 64);
    s->seek(5000);
    EXPECT_EQ(s->position(), 1000);
    EXPECT_EQ(readSome(*s, 10), Bytes{});
    s->seek(990);
    EXPECT_EQ(readSome(*s, 50), slice(data, 990, 10));

    s->seek(0);
    // This read brings page 0 into the cache before the write, which then replaces bytes 1 and 2
    // there.
    EXPECT_EQ(readSome(*s, 4), slice(data, 0, 4));
    s->seek(1);
    s->writeAnsiText("xy");
    s->seek(0);
    EXPECT_EQ(readSome(*s, 4), (Bytes{data[0], 'x', 'y', data[3]}));
    EXPECT_EQ(contentOf(*source), data);
}

TEST(PageCachedStream, ReturnsOnlyWhatAShortSourceDeliveredAndCompletesThePageLater) {
    Bytes data = ramp(300);
    auto source = ProbeStream::create(data);
    source->readLimit = 40;
    auto s = PageCachedStream::create(source.get(), false, 64);
    // Page 0 holds 40 bytes: the rest of the request is not returned as zeros.
    EXPECT_EQ(readSome(*s, 100), slice(data, 0, 40));
    // Starting at the filled part, the page is completed (24 bytes) and page 1 read (40 bytes).
    EXPECT_EQ(readSome(*s, 60), slice(data, 40, 60));
    // The probe records the size asked for, not the 40 bytes delivered: 64 for page 0, then 64 -
    // 40 = 24 for its rest, then 64 for page 1. That fills bytes 0 to 103, enough for a request
    // ending at 99.
    EXPECT_EQ(source->reads, (std::vector<int32_t>{64, 24, 64}));
    // A request that starts inside a page's filled part uses it without reading more.
    s->seek(64);
    EXPECT_EQ(readSome(*s, 30), slice(data, 64, 30));
    EXPECT_EQ(source->reads.size(), 3u);
}

// The window covers source bytes 100 to 199 without owning the source. Members are initialized in
// declaration order, so data must precede source and source must precede window; destruction runs
// in reverse and drops the window first.
struct WindowFixture {
    Bytes data = ramp(300);
    Ref<ProbeStream> source = ProbeStream::create(data);
    Ref<WindowStream> window = WindowStream::create(source.get(), 100, 100, false);
};

TEST(WindowStream, ReadsOnlyItsRangeAndSeeksInsideIt) {
    WindowFixture f;
    EXPECT_EQ(f.window->size(), 100);
    EXPECT_EQ(f.source->position(), 100);
    EXPECT_EQ(readSome(*f.window, 150), slice(f.data, 100, 100));
    EXPECT_EQ(f.source->position(), 200);
    EXPECT_EQ(f.window->position(), 100);
    EXPECT_EQ(readSome(*f.window, 1), Bytes{});

    // The end, 100, is a valid position in a 100-byte window; -1 and 101 are the nearest ones
    // outside.
    for (int64_t bad : {int64_t(-1), int64_t(101)}) {
        try {
            f.window->seek(bad);
            ADD_FAILURE() << bad;
        } catch (const StreamError& e) {
            EXPECT_EQ(e.message(), texts::windowSeekOutside);
        }
    }
    f.window->seek(100);
    EXPECT_EQ(f.source->position(), 200);
    EXPECT_THROW(f.window->setSize(10), StreamError);
    // 250 + 51 = 301 passes the 300-byte source by one, while 250 + 50 below just fits.
    EXPECT_THROW(WindowStream::create(f.source.get(), 250, 51, false), StreamError);
    EXPECT_THROW(WindowStream::create(f.source.get(), -1, 10, false), StreamError);
    EXPECT_NO_THROW(WindowStream::create(f.source.get(), 250, 50, false));
}

TEST(WindowStream, ChunksItsTransfersAndReportsEachOne) {
    auto source = ProbeStream::create(ramp(5000));
    auto window = WindowStream::create(source.get(), 0, 5000, false);
    EXPECT_EQ(window->chunkSize(), 32768);
    int calls = 0;
    auto count = [&](RefCountedObject& sender) {
        EXPECT_EQ(&sender, window.get());
        ++calls;
    };
    window->setProgressHandler(count, 256);
    EXPECT_EQ(readSome(*window, 1024).size(), 1024u);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(source->reads, (std::vector<int32_t>{256, 256, 256, 256}));

    const std::pair<int32_t, int32_t> clamps[] = {{10, 256}, {5000000, 1048576}, {4096, 4096}};
    for (auto [asked, got] : clamps) {
        window->setProgressHandler(count, asked);
        EXPECT_EQ(window->chunkSize(), got);
    }
    // Without a handler the requested 300 is ignored and the default chunk size returns.
    window->setProgressHandler(nullptr, 300);
    EXPECT_EQ(window->chunkSize(), 32768);
}

TEST(WindowStream, WritesAndCopiesStopAtTheWindowsEnd) {
    WindowFixture f;
    f.window->seek(90);
    Bytes twenty(20, 0xEE);
    // From 90 only 10 of the 20 bytes fit, and writeFrom reports that through its count.
    EXPECT_EQ(f.window->writeFrom(twenty.data(), 19, 20), 10);
    EXPECT_EQ(f.source->memory()[199], 0xEE);
    EXPECT_EQ(f.source->memory()[200], f.data[200]);

    f.window->seek(95);
    auto other = ProbeStream::create(Bytes(20, 0xDD));
    // Unlike writeFrom, copyFrom throws when it falls short, but the 5 bytes that fit from 95 on
    // have been written by then.
    EXPECT_THROW(f.window->copyFrom(*other, 20), StreamWriteError);
    EXPECT_EQ(f.source->memory()[199], 0xDD);
    EXPECT_EQ(contentOf(*f.source).size(), 300u);
    EXPECT_EQ(f.source->memory()[200], f.data[200]);

    int calls = 0;
    auto big = ProbeStream::create(Bytes(600, 0xCC));
    // detach gives up the Ref's reference, and the window releases it because it is created as
    // owner.
    auto wide = WindowStream::create(ProbeStream::create(Bytes(1000)).detach(), 0, 1000, true);
    wide->setProgressHandler([&](RefCountedObject&) { ++calls; }, 256);
    EXPECT_EQ(wide->copyFrom(*big, 1000), 600);
    // The fourth read finds the end of the other stream.
    EXPECT_EQ(big->reads, (std::vector<int32_t>{256, 256, 256, 256}));
    // One call after each chunk read and one after each chunk written.
    EXPECT_EQ(calls, 6);
}

TEST(XorStream, CombinesWithTheKeyAtTheSourcePosition) {
    auto source = ProbeStream::create(Bytes(10, 0));
    auto x = XorStream::create(source.get(), false, "abc");
    x->seek(4);
    // Zeros read back as the key, from index 4 mod 3 on, wrapping after its last byte.
    Bytes key = readSome(*x, 5);
    EXPECT_EQ(key, (Bytes{'b', 'c', 'a', 'b', 'c'}));
    x->seek(4);
    // The source now holds zeros again, because a byte combined with itself by exclusive or is 0.
    // The caller's buffer must come back unchanged.
    EXPECT_EQ(x->writeFrom(key.data(), 4, 5), 5);
    EXPECT_EQ(key, (Bytes{'b', 'c', 'a', 'b', 'c'}));
    EXPECT_EQ(contentOf(*source), Bytes(10, 0));

    x->seek(1);
    x->writeAnsiText("secret");
    // At position 1 the key byte is 'b', so 's' is stored as 0x73 ^ 0x62 = 0x11. Reading has to
    // start at the same position to get the text back.
    EXPECT_NE(contentOf(*source), (Bytes{0, 's', 'e', 'c', 'r', 'e', 't', 0, 0, 0}));
    x->seek(1);
    EXPECT_EQ(readSome(*x, 6), (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
    EXPECT_EQ(x->size(), 10);
}

} // namespace
} // namespace zt

/*
 * Checks the adapter that gives libmpg123 its read and lseek calls over one of our streams. The
 * adapter keeps a position of its own: lseek clamps and stores it, and read moves the source only
 * if it stands elsewhere. Errors come back as -1 so that no exception passes through the C
 * library, and a broken contract is held until raisePendingFault. An optional page cache cuts down
 * the number of source reads.
 */
#include "media/audio/mpg123/mpg123_stream_adapter.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/decoders/decoder_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// A stream of 1000 bytes whose size raises, with a read error or a broken contract of ours.
class FailingSizeStream : public Stream {
public:
    // True makes size() fail as a broken contract, false as an ordinary read error; the adapter
    // treats the two differently.
    explicit FailingSizeStream(bool assertion)
        : assertion_(assertion) {}
    int64_t position() override { return 0; }
    void seek(int64_t) override {}
    int64_t size() override {
        if (assertion_) ZT_FAIL("broken contract in a stream");
        raiseLibraryError<StreamReadError>();
    }
    void setSize(int64_t) override {}

protected:
    int32_t readBytes(uint8_t*, int32_t, int32_t) override { return 0; }
    int32_t writeBytes(const uint8_t*, int32_t, int32_t) override { return 0; }

private:
    bool assertion_;
};

TEST(Mpg123StreamAdapter, SeeksStayWithinTheStream) {
    Ref<MemoryStream> source = streamOf(Bytes(1000, 1));
    Ref<Mpg123StreamAdapter> adapter = makeRef<Mpg123StreamAdapter>(source.get());
    struct Case {
        int64_t offset;
        int whence;
        int64_t expected;
    };
    const Case cases[] = {
        {100, 0, 100}, {-30, 1, 70}, {-128, 2, 872}, {5000, 0, 1000}, {-5, 0, 0}, {10, 2, 1000}, {-2000, 1, 0},
    };
    // The rows share one adapter and their order matters, because whence 1 counts from where the
    // row before ended: -30 from 100 gives 70, and -2000 from 1000 is clamped to 0.
    for (const Case& c : cases) {
        EXPECT_EQ(adapter->lseek(c.offset, c.whence), c.expected) << c.offset << " from " << c.whence;
        EXPECT_EQ(adapter->position(), c.expected);
    }
    // An unknown whence fails and leaves the position: libmpg123 takes anything else as the
    // place it went to.
    adapter->lseek(300, 0);
    EXPECT_EQ(adapter->lseek(0, 3), -1);
    EXPECT_EQ(adapter->lseek(0, -1), -1);
    EXPECT_EQ(adapter->position(), 300);
}

TEST(Mpg123StreamAdapter, AFailingStreamAnswersMinusOne) {
    // The stream's only other reference is a temporary that dies with this statement, so the
    // adapter has to hold its own.
    Ref<Mpg123StreamAdapter> failing = makeRef<Mpg123StreamAdapter>(makeRef<FailingSizeStream>(false).get());
    EXPECT_EQ(failing->lseek(0, 2), -1);
    // A seek from the start fails too, since clamping the target needs the stream's size.
    EXPECT_EQ(failing->lseek(10, 0), -1);
    // An ordinary stream error is fully reported by the -1 and leaves nothing pending.
    EXPECT_NO_THROW(failing->raisePendingFault());
    Ref<Mpg123StreamAdapter> raising = makeRef<Mpg123StreamAdapter>(makeRef<RaisingStream>(false).get());
    uint8_t buffer[16];
    raising->lseek(4, 0);
    EXPECT_EQ(raising->read(buffer, sizeof(buffer)), -1);
    EXPECT_NO_THROW(raising->raisePendingFault());
    // Our own broken contract is kept for after libmpg123 returns.
    Ref<Mpg123StreamAdapter> broken = makeRef<Mpg123StreamAdapter>(makeRef<FailingSizeStream>(true).get());
    EXPECT_EQ(broken->lseek(0, 2), -1);
    EXPECT_ASSERTION(broken->raisePendingFault(), "broken contract in a stream");
    // Raising the fault also clears it, so a second call is quiet.
    EXPECT_NO_THROW(broken->raisePendingFault());
}

TEST(Mpg123StreamAdapter, ReadsMoveTheStreamOnlyWhenItIsElsewhere) {
    Bytes content(100);
    // Each byte holds its own index, so buffer[0] tells where a read began.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i);
    Ref<RecordingStream> source = makeRef<RecordingStream>(streamOf(content));
    Ref<Mpg123StreamAdapter> adapter = makeRef<Mpg123StreamAdapter>(source.get());
    uint8_t buffer[10];
    EXPECT_EQ(adapter->read(buffer, 10), 10);
    EXPECT_EQ(adapter->read(buffer, 10), 10);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_TRUE(source->seeks.empty());
    adapter->lseek(-5, 2);
    // Only 5 bytes remain from position 95, so the read comes back short.
    EXPECT_EQ(adapter->read(buffer, 10), 5);
    EXPECT_EQ(buffer[0], 95);
    EXPECT_EQ(source->seeks, std::vector<int64_t>{95});
    EXPECT_EQ(adapter->position(), 100);
    // The end of the stream answers 0, which keeps it apart from the -1 of a failure.
    EXPECT_EQ(adapter->read(buffer, 10), 0);
    EXPECT_EQ(adapter->read(buffer, 0), 0);
}

TEST(Mpg123StreamAdapter, TheCacheReadsTheSourceInPages) {
    Ref<RecordingStream> source = makeRef<RecordingStream>(streamOf(Bytes(100000, 3)));
    Ref<Mpg123StreamAdapter> adapter = makeRef<Mpg123StreamAdapter>(source.get());
    adapter->enableCache();
    EXPECT_TRUE(adapter->cached());
    uint8_t buffer[100];
    // 50 * 100 = 5000 bytes, well inside the first page of 0x8000 = 32768.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(adapter->read(buffer, sizeof(buffer)), 100);
    // Fifty small reads, one page of the source.
    EXPECT_EQ(source->reads, std::vector<int32_t>{0x8000});
    adapter->dropCache();
    EXPECT_FALSE(adapter->cached());
    // Without the cache the source is read where the adapter stands.
    EXPECT_EQ(adapter->read(buffer, sizeof(buffer)), 100);
    // The page read had left the source at 32768, so this read had to take it back to 5000 before
    // its 100 bytes.
    EXPECT_EQ(source->position(), 5100);
}

} // namespace
} // namespace zt::test

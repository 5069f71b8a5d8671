/*
 * Calls the table of stream functions the way an audio library would, with an untyped handle, in
 * both its plain and its 64-bit entries. The functions answer -1 for whatever goes wrong. A broken
 * contract is also kept until raiseAudioStreamHookFault raises it, while an ordinary stream error
 * is not.
 */
#include "media/audio/streams/audio_stream_hooks.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

TEST(AudioStreamHooks, BothWidthsReachTheStream) {
    const AudioStreamHooks& hooks = audioStreamHooks;
    Ref<MemoryStream> stream = streamOf({10, 11, 12, 13, 14, 15, 16, 17});
    void* handle = stream.get();
    uint8_t buffer[8] = {};
    EXPECT_EQ(hooks.read(handle, buffer, 2), 2);
    EXPECT_EQ(buffer[1], 11);
    EXPECT_EQ(hooks.tell(handle), 2);
    // Continues at position 2, so it fetches 12 to 15 and ends at position 6.
    EXPECT_EQ(hooks.read64(handle, buffer, 4), 4);
    EXPECT_EQ(buffer[3], 15);
    EXPECT_EQ(hooks.tell64(handle), 6);
    // Origin 2 counts back from the end: 8 - 3 = 5. Origin 1 then adds to the position, 5 + 1 = 6,
    // and origin 0 sets it.
    EXPECT_EQ(hooks.seek(handle, 3, 2), 5);
    EXPECT_EQ(hooks.seek64(handle, 1, 1), 6);
    EXPECT_EQ(hooks.seek64(handle, 2, 0), 2);
    EXPECT_EQ(hooks.size(handle), 8);
    EXPECT_EQ(hooks.size64(handle), 8);
    // A count beyond what a transfer takes reads what there is.
    EXPECT_EQ(hooks.read(handle, buffer, 0xFFFFFFFFu), 6);
    EXPECT_EQ(hooks.read(handle, buffer, 0), 0);
}

TEST(AudioStreamHooks, AFailingStreamAnswersMinusOne) {
    const AudioStreamHooks& hooks = audioStreamHooks;
    Ref<RaisingStream> stream = makeRef<RaisingStream>(false);
    uint8_t buffer[4];
    EXPECT_EQ(hooks.read(stream.get(), buffer, 4), -1);
    EXPECT_EQ(hooks.read64(stream.get(), buffer, 4), -1);
    EXPECT_EQ(hooks.seek(stream.get(), 0, 0), -1);
    EXPECT_EQ(hooks.seek64(stream.get(), 0, 0), -1);
    // An ordinary stream failure leaves nothing to raise afterwards.
    EXPECT_NO_THROW(raiseAudioStreamHookFault());
}

TEST(AudioStreamHooks, BrokenContractsAreKeptForTheLibrarysCaller) {
    const AudioStreamHooks& hooks = audioStreamHooks;
    Ref<MemoryStream> stream = streamOf({1, 2, 3});
    uint8_t buffer[4];
    // One past the limit is refused outright, not shortened as the large count given to read is.
    EXPECT_EQ(hooks.read64(stream.get(), buffer, maxHookReadCount + 1), -1);
    EXPECT_ASSERTION(raiseAudioStreamHookFault(), "read count");
    // Raised once.
    EXPECT_NO_THROW(raiseAudioStreamHookFault());

    EXPECT_EQ(hooks.seek(stream.get(), 0, 7), -1);
    EXPECT_ASSERTION(raiseAudioStreamHookFault(), "origin");
    EXPECT_EQ(hooks.tell(nullptr), -1);
    EXPECT_ASSERTION(raiseAudioStreamHookFault(), "without a stream");

    // Built with true, the stream breaks a contract where the one above merely failed.
    Ref<RaisingStream> faulty = makeRef<RaisingStream>(true);
    EXPECT_EQ(hooks.read(faulty.get(), buffer, 4), -1);
    EXPECT_ASSERTION(raiseAudioStreamHookFault(), "broken contract in a stream");
}

} // namespace
} // namespace zt::test

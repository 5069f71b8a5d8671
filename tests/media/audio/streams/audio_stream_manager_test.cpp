/*
 * Follows an audio source from its name to its closing: cutting the query part, opening the file
 * or leaving it to the application, and passing streams through an opener and a closer. The
 * recording opener and closer share one SourceLog through their context pointer, so a test can
 * compare what went in with what came out. The remaining tests check seek, read, tell and size on
 * streams in memory.
 */
#include "media/audio/streams/audio_stream_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/text/utf16.h"
#include "media/audio/streams/offset_stream.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

TEST(StripQueryPart, KeepsWhatComesBeforeTheLastQuestionMark) {
    struct Case {
        const char16_t* name;
        const char16_t* stripped;
    };
    // Only the last question mark cuts: "odd?name.wav?start=10" keeps its first one. A name that
    // starts with its only question mark becomes empty.
    const Case cases[] = {
        {u"sound/tune.wav", u"sound/tune.wav"},
        {u"sound/tune.wav?start=10", u"sound/tune.wav"},
        {u"odd?name.wav?start=10", u"odd?name.wav"},
        {u"?only", u""},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(stripQueryPart(c.name), c.stripped) << utf16ToUtf8(c.name);
}

class OpenAudioSource : public ::testing::Test {
protected:
    // The hook is global; left in place it would go on claiming names in later tests.
    void TearDown() override { externalSourceHook = nullptr; }
    MemoryFileSystem files;
    // Declared after files, so it is destroyed first and the file system outlives its
    // installation.
    MemoryFileSystem::Installation installation{files};
};

TEST_F(OpenAudioSource, OpensTheFileUnlessTheApplicationClaimsTheName) {
    files.addFile(u"/tune.wav", {1, 2, 3});
    Ref<Stream> stream = openAudioSource(u"/tune.wav");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), 3);
    stream.reset();

    externalSourceHook = [](const String& name) { return name == u"/tune.wav"; };
    // The file is still there, but a claimed name gives an empty reference and no exception.
    EXPECT_FALSE(openAudioSource(u"/tune.wav"));
}

TEST_F(OpenAudioSource, AMissingFileRaisesItsError) {
    // Unlike a claimed name, a missing file is an error and does not come back as an empty
    // reference.
    EXPECT_THROW(openAudioSource(u"/missing.wav"), FileOpenError);
}

// An opener and a closer that record what they were given.
struct SourceLog {
    std::vector<String> opened;
    // Kept for comparing addresses only. The streams may be gone by the time a test looks, so
    // these must not be dereferenced.
    std::vector<Stream*> closed;
    RefCountedObject* owner = nullptr;
    // 1044 bytes, so that 1000 remain behind an offset of 44.
    Bytes content = Bytes(1044, 7);
};

// The opener holds only a pointer to the log, so the log has to outlive it.
AudioSourceOpener recordingOpener(SourceLog& log) {
    return {[](void* context, RefCountedObject* owner, const String& name) -> Ref<Stream> {
                auto& l = *static_cast<SourceLog*>(context);
                l.opened.push_back(name);
                l.owner = owner;
                return streamOf(l.content);
            },
            &log};
}

AudioSourceCloser recordingCloser(SourceLog& log) {
    // The stream comes by value, so the reference handed over ends with this call.
    return {[](void* context, RefCountedObject*, Ref<Stream> stream) {
                static_cast<SourceLog*>(context)->closed.push_back(stream.get());
            },
            &log};
}

TEST(AudioStreamManager, OpensThroughTheOpenerAndClosesThroughTheCloser) {
    AudioStreamManager& manager = audioStreamManager();
    SourceLog log;
    // Any counted object serves as owner; the test only checks that the same pointer reaches the
    // opener.
    Ref<MemoryStream> owner = MemoryStream::create();
    Ref<Stream> stream = manager.openStream(owner.get(), u"tune.wav", recordingOpener(log));
    ASSERT_TRUE(stream);
    EXPECT_EQ(log.opened, std::vector<String>{u"tune.wav"});
    EXPECT_EQ(log.owner, owner.get());
    // The move below empties stream, so its address has to be taken first.
    Stream* raw = stream.get();
    manager.closeStream(owner.get(), std::move(stream), recordingCloser(log));
    EXPECT_EQ(log.closed, std::vector<Stream*>{raw});
}

TEST(AudioStreamManager, AnOffsetStreamHandsItsInnerStreamToTheCloser) {
    AudioStreamManager& manager = audioStreamManager();
    SourceLog log;
    Ref<Stream> stream = manager.openOffsetStream(nullptr, u"tune.wav", recordingOpener(log), 44);
    // The manager returns a plain Stream; the cast shows that it is the offset wrapper and gives
    // access to the inner stream.
    auto* offset = dynamic_cast<OffsetStream*>(stream.get());
    ASSERT_NE(offset, nullptr);
    Stream* inner = offset->inner();
    // Opening has already moved the inner stream to the offset, and the wrapper's size leaves
    // those bytes out: 1044 - 44 = 1000.
    EXPECT_EQ(inner->position(), 44);
    EXPECT_EQ(stream->size(), 1000);
    manager.closeStream(nullptr, std::move(stream), recordingCloser(log));
    // The closer gets the stream the opener made, not the wrapper it has never seen.
    EXPECT_EQ(log.closed, std::vector<Stream*>{inner});
}

TEST(AudioStreamManager, WithoutACloserTheStreamsAreFreed) {
    AudioStreamManager& manager = audioStreamManager();
    SourceLog log;
    Ref<Stream> stream = manager.openOffsetStream(nullptr, u"tune.wav", recordingOpener(log), 44);
    // A reference of the test's own keeps the inner stream alive, so that its count can still be
    // read after the close.
    Ref<Stream> inner = Ref<Stream>::share(dynamic_cast<OffsetStream*>(stream.get())->inner());
    manager.closeStream(nullptr, std::move(stream), {});
    // Only the test's reference is left: both the wrapper and the manager have let go.
    EXPECT_EQ(inner->referenceCount(), 1);
    EXPECT_TRUE(log.closed.empty());
}

TEST(AudioStreamManager, NoStreamFromTheOpenerGivesNoOffsetStream) {
    AudioSourceOpener none{[](void*, RefCountedObject*, const String&) -> Ref<Stream> { return nullptr; }, nullptr};
    // The empty result is passed on and not wrapped.
    EXPECT_FALSE(audioStreamManager().openOffsetStream(nullptr, u"x.wav", none, 44));
}

TEST(AudioStreamManager, SeekCountsOriginTwoBackFromTheEnd) {
    struct Case {
        int64_t offset;
        int32_t origin;
        int64_t position;
    };
    // Each seek starts at position 100 of 1000 bytes.
    const Case cases[] = {{10, 0, 10}, {10, 1, 110}, {-40, 1, 60}, {128, 2, 872}, {0, 2, 1000}};
    AudioStreamManager& manager = audioStreamManager();
    Ref<MemoryStream> stream = streamOf(Bytes(1000, 0));
    for (const Case& c : cases) {
        // Puts each case back to the same start, without which the relative ones would build on
        // the case before.
        stream->seek(100);
        EXPECT_EQ(manager.seek(*stream, c.offset, c.origin), c.position) << c.offset << " from " << c.origin;
        EXPECT_EQ(stream->position(), c.position);
    }
    // Origins end at 2; another value is a broken contract and not a failed seek.
    EXPECT_ASSERTION(manager.seek(*stream, 0, 3), "origin");
}

TEST(AudioStreamManager, ReadsTellsAndSizes) {
    AudioStreamManager& manager = audioStreamManager();
    Ref<MemoryStream> stream = streamOf({1, 2, 3, 4, 5});
    uint8_t buffer[8] = {};
    EXPECT_EQ(manager.read(*stream, buffer, 3), 3);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(manager.tell(*stream), 3);
    // Three of the five bytes are gone, so a request for eight gives the two that are left and
    // raises nothing.
    EXPECT_EQ(manager.read(*stream, buffer, 8), 2);
    EXPECT_EQ(manager.read(*stream, buffer, 0), 0);
    EXPECT_EQ(manager.size(*stream), 5);
}

} // namespace
} // namespace zt::test

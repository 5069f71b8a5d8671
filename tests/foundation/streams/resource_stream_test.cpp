/*
 * Checks that embedded resources are found by name and type and served as memory streams, and that
 * the open hooks choose between a resource and a file by the prefix of the name. The second test
 * installs a MemoryFileSystem only after its resource cases, so the plain names that follow are
 * looked up there.
 */
#include "foundation/streams/resource_stream.h"

#include <gtest/gtest.h>

#include "foundation/fixed_texts.h"
#include "foundation/streams/open_hooks.h"
#include "host/kernel/resources.h"
#include "tests/foundation/streams/probe_stream.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// The content of tests/foundation/embedded_note.txt, which CMakeLists.txt embeds.
const AnsiString note = "A note embedded in the test program.\n";

// readAnsiText fills a text that already has its length, counting characters from 1, so the text
// is sized first. Reading starts at the current position, which is 0 in a freshly opened stream.
AnsiString textOf(Stream& s) {
    AnsiString text(static_cast<size_t>(s.size()), '\0');
    readAnsiText(s, text, 1, static_cast<int32_t>(text.size()));
    return text;
}

TEST(ResourceStream, FindsAnEmbeddedResourceByAnyCaseOfItsName) {
    for (const String& name : {String(u"zt-test-note"), String(u"ZT-TEST-NOTE"), String(u"Zt-Test-Note")}) {
        auto s = openResourceStream(name, host::RT_RCDATA);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->position(), 0);
        EXPECT_EQ(textOf(*s), note);
    }
    // It is an ordinary memory stream otherwise.
    auto s = openResourceStream(u"zt-test-note", host::RT_RCDATA);
    s->seek(s->size());
    s->writeAnsiText("more");
    EXPECT_EQ(s->size(), int64_t(note.size()) + 4);

    EXPECT_FALSE(openResourceStream(u"zt-test-note", 3));
    EXPECT_FALSE(openResourceStream(u"zt-test", host::RT_RCDATA));
    EXPECT_FALSE(openResourceStream(u"", host::RT_RCDATA));
    // An empty resource gives null as well.
    EXPECT_FALSE(openResourceStream(u"zt-test-empty", host::RT_RCDATA));
    // The entry itself exists, so the null above comes from its zero length and not from a failed
    // lookup.
    EXPECT_TRUE(host::FindResourceW(0, u"zt-test-empty", host::MAKEINTRESOURCEW(host::RT_RCDATA)));
}

TEST(OpenReadStream, ThePrefixInAnyCaseOpensTheResourceBeforeTheFirstDot) {
    const String prefix = texts::resourcePrefix;
    String upper;
    for (char16_t c : prefix) upper += c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    // Everything from the first dot on is ignored: zt-test-note.a.b looks up zt-test-note. A dot
    // right after the prefix therefore leaves an empty name, which finds nothing.
    for (const String& name : {prefix + u"zt-test-note", upper + u"ZT-TEST-NOTE.txt", prefix + u"zt-test-note.a.b"}) {
        auto s = openReadStreamHook(name);
        ASSERT_TRUE(s);
        EXPECT_EQ(textOf(*s), note);
    }
    EXPECT_FALSE(openReadStreamHook(prefix + u"missing.png"));
    EXPECT_FALSE(openReadStreamHook(prefix + u".zt-test-note"));

    // Any other name is a file.
    test::MemoryFileSystem memory;
    test::MemoryFileSystem::Installation installed(memory);
    memory.addFile(u"/zt-test-note", {'f'});
    memory.addFile(u"/re", {'s'});
    auto file = openReadStreamHook(u"/zt-test-note");
    ASSERT_TRUE(file);
    EXPECT_EQ(textOf(*file), "f");
    EXPECT_FALSE(openReadStreamHook(u"/nothing"));
    // Shorter than the prefix.
    EXPECT_FALSE(openReadStreamHook(u"x"));

    auto written = openWriteStreamHook(u"/new.txt", true);
    ASSERT_TRUE(written);
    written->writeAnsiText("abc");
    written.reset();
    Bytes loaded;
    EXPECT_TRUE(loadFileBytes(u"/new.txt", loaded));
    EXPECT_EQ(loaded, (Bytes{'a', 'b', 'c'}));
}

} // namespace
} // namespace zt

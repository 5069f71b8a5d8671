/*
 * Checks conversion between code pages and UTF-16, and changing case in place. The conversions
 * return a count of units or bytes, or 0 on failure with the reason in the last error. The tests
 * cover size queries, short buffers, replacement of bad input, and the glyphs that some code pages
 * show for control codes.
 */
#include "host/kernel/code_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "host/kernel/errors.h"

namespace host {
namespace {

TEST(CodePages, SizeQueriesBuffersAndErrorsFollowTheSystemCalls) {
    char16_t wide[8] = {};
    // With no buffer and size 0 the call only reports the units needed: C3 A9 is one character, so
    // 3 bytes give 2.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3\xA9", 3, nullptr, 0), 2);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3\xA9", 3, wide, 8), 2);
    EXPECT_EQ(std::u16string(wide, 2), u"a\u00E9");
    // -1 converts up to and including the terminating zero.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(wide[2], 0);
    // Three units do not fit into two, and the result is 0, not the number that would have fitted.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(777, 0, "abc", 3, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A length of 0 is an error and not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8), 0);

    char narrow[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u4E2D", 1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u4E2D", 1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // UTF-8 can encode every character, so passing a default character is refused as a wrong
    // parameter.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"x", 1, narrow, 8, "?", nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Bad input is replaced, never dropped silently or read past.
TEST(CodePages, InvalidSequencesAreReplaced) {
    char16_t wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "a\xFF"
                                  "b",
                                  3, wide, 8),
              3);
    EXPECT_EQ(std::u16string(wide, 3), u"a\uFFFDb");
    // The three-byte sequence breaks off after two bytes, and each of those becomes its own
    // U+FFFD.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xE4\xB8", 3, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide, 3), u"a\uFFFD\uFFFD");
    char narrow[8] = {};
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // A surrogate without its partner becomes U+FFFD, which takes 3 bytes in UTF-8: 1 + 3 + 1 = 5.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, narrow, 8, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(narrow, 5), "a\xEF\xBF\xBD"
                                      "b");
    // Code page 1252 has no such character and no U+FFFD either, so a question mark takes its
    // place.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u4E2Db", 3, narrow, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(narrow, 3), "a?b");
}

// The IBM PC code pages show glyphs for the control codes when asked; others keep the codes.
// The last byte, 0xE9, is theta in 437, shcha in 866 and e acute in 1252.
TEST(CodePages, GlyphCharactersForControlCodes) {
    struct Case {
        uint32_t codePage;
        uint32_t flags;
        std::u16string expected;
    };
    // The flag matters only for the control codes: A and the last byte convert as usual. For 1252
    // it changes nothing.
    const Case cases[] = {
        {437, MB_USEGLYPHCHARS, u"\u263A\u2022\u25BC\u2302A\u0398"},
        {866, MB_USEGLYPHCHARS, u"\u263A\u2022\u25BC\u2302A\u0449"},
        {437, 0, u"\u0001\u0007\u001F\u007FA\u0398"},
        {1252, MB_USEGLYPHCHARS, u"\u0001\u0007\u001F\u007FA\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        char16_t wide[8] = {};
        // The literal is split because A is a hex digit and would otherwise be read as part of the
        // \x7F escape.
        ASSERT_EQ(MultiByteToWideChar(c.codePage, c.flags,
                                      "\x01\x07\x1F\x7F"
                                      "A\xE9",
                                      6, wide, 8),
                  6);
        EXPECT_EQ(std::u16string(wide, 6), c.expected);
    }
}

TEST(CodePages, CaseCallsKeepTheLength) {
    // The last character lies beyond U+FFFF and takes two units, so the text has 5. Its case
    // changes only if the pair is treated as one character.
    std::u16string text = u"a\u00E9\u00DF\U00010428";
    EXPECT_EQ(CharUpperBuffW(text.data(), static_cast<uint32_t>(text.size())), text.size());
    // Sharp s stays as it is, since its usual capital form SS would make the text longer than its
    // buffer.
    EXPECT_EQ(text, u"A\u00C9\u00DF\U00010400");
    EXPECT_EQ(CharLowerBuffW(text.data(), static_cast<uint32_t>(text.size())), text.size());
    EXPECT_EQ(text, u"a\u00E9\u00DF\U00010428");
}

} // namespace
} // namespace host

/*
 * Checks the splitting of a command text into arguments and the two functions that write such
 * text. Splitting is tested alone against a table, then quoting is tested by splitting its result
 * again, and finally a history text goes through the full parser. The quoted mark ties them
 * together: it is what keeps a path that looks like an option from being parsed as one.
 */
#include "app/command_line/command_text.h"

#include <gtest/gtest.h>

#include "app/app_texts.h"
#include "app/command_line/command_line_parser.h"
#include "foundation/text/utf16.h"

namespace zt {
namespace {

// The parameters joined by '|', a quoted one marked with a leading '*'.
std::string split(const String& text) {
    std::string out;
    // A flag, not a test for empty output, so that an empty unquoted first argument would still be
    // followed by a bar.
    bool first = true;
    for (const CommandArgument& argument : splitCommandText(text)) {
        out += (first ? "" : "|") + std::string(argument.quoted ? "*" : "") + utf16ToUtf8(argument.text);
        first = false;
    }
    return out;
}

TEST(CommandTexts, SplitAtBlanksWithQuotesAndEscapes) {
    // Only a quote that opens an argument marks it quoted, so --document-name="My Show" stays an
    // option. A backslash escapes just a quote or another backslash, which leaves C:\dir intact,
    // and an unclosed quote runs to the end.
    struct Case {
        // Characters up to 0x20 separate and 0x21 does not. That row is written in pieces because
        // a hex escape would swallow a following "a" or "b" as another digit.
        const char16_t* text;
        std::string parameters;
    } cases[] = {
        {u"", ""},
        {u" \t \r\n", ""},
        {u"a  b\tc", "a|b|c"},
        {u"\x01"
         u"a\x1F"
         u"b\x20"
         u"c\x21",
         "a|b|c\x21"},
        {u"\"a b\" c", "*a b|c"},
        {u"x\"a b\"y", "xa by"},
        {u"--document-name=\"My Show\"", "--document-name=My Show"},
        {u"\"--log\"", "*--log"},
        {u"\"\"", "*"},
        {u"\"\" \"\"", "*|*"},
        {u"a\\\"b", "a\"b"},
        {u"\"a\\\"b\"", "*a\"b"},
        {u"a\\\\b", "a\\b"},
        {u"C:\\dir\\file.zpres", "C:\\dir\\file.zpres"},
        {u"\"C:\\\\dir\\\\\" next", "*C:\\dir\\|next"},
        {u"a\\", "a\\"},
        {u"\"unterminated  text", "*unterminated  text"},
        {u"\"", "*"},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text), c.parameters) << utf16ToUtf8(c.text);
}

TEST(CommandTexts, QuotedArgumentsSplitBackUnchanged) {
    const String awkward[] = {
        u"",
        u"plain",
        u"two words",
        u"tab\there",
        u"say \"hi\"",
        u"\"",
        u"\\",
        u"ends with \\",
        u"C:\\dir\\",
        u"\\\\server\\share\\a.zpres",
        u"a=b",
        u"-leading",
        u"--log",
        u"--",
        u"--start-segment=",
        u"x --start-segment=9",
        u"caf\u00E9 \u65E5\u672C \U0001F600",
    };
    for (const String& text : awkward) {
        std::vector<CommandArgument> back = splitCommandText(quoteArgument(text));
        ASSERT_EQ(back.size(), 1u) << utf16ToUtf8(text);
        EXPECT_EQ(back[0].text, text);
        // Even "plain" comes back quoted, so "--log" survives as a value and not a switch.
        EXPECT_TRUE(back[0].quoted);
    }
}

TEST(CommandTexts, AHistoryTextGivesBackItsPathAndSegment) {
    // The path containing --start-segment=9 must stay one plain value; index 1 failing below
    // proves it added no second segment.
    const String paths[] = {u"/shows/intro.zpres",  u"/my shows/\"best\" of\\2024.zpres", u"-odd.zpres",
                            u"x --start-segment=9", u"/caf\u00E9/\u65E5\u672C.zpres",     u""};
    for (const String& path : paths) {
        const String text = historyCommandText(path, 6);
        ParsedCommandLine line = parseCommandText(text);
        ASSERT_TRUE(line.options->plainParameters()) << utf16ToUtf8(text);
        EXPECT_EQ(line.options->plainParameters()->valueCount(), 1) << utf16ToUtf8(text);
        EXPECT_EQ(line.options->plainParameters()->value(0), path);
        String segment;
        EXPECT_TRUE(optionValue(line.options.get(), appTexts::startSegmentOption, 0, segment));
        EXPECT_EQ(segment, u"6");
        String other;
        EXPECT_FALSE(optionValue(line.options.get(), appTexts::startSegmentOption, 1, other));
    }
}

} // namespace
} // namespace zt

/*
 * Checks how arguments become options, plain parameters, a raw list and a usage error, through two
 * entry points: the strict one for the program's own arguments and the lenient one for a command
 * text. Two helpers flatten a parsed line into strings, one for its meaning and one for its raw
 * spelling, so that a table row can state both. Further tests look options up directly, and the
 * last ones hold the help text and the raw parameter constants to the same table of declared
 * entries that the helper walks.
 */
#include "app/command_line/command_line_parser.h"

#include <gtest/gtest.h>

#include "app/app_texts.h"
#include "foundation/text/utf16.h"

namespace zt {
namespace {

std::string utf8(const String& text) {
    return utf16ToUtf8(text);
}

// The declared entries that were given, in table order, each with its values ("name=a,b"),
// then the plain parameters in brackets.
std::string describe(ParsedCommandLine& line) {
    std::string out;
    // Walking the table makes the result independent of the order given, and leaves out options
    // the table does not declare; those have to be looked up by name.
    for (const auto& entry : appTexts::commandLineEntries) {
        CommandLineOption* option = line.options->findOption(entry.name);
        if (!option) continue;
        out += (out.empty() ? "" : " ") + utf8(entry.name);
        // The type decides whether "=" is written, so a switch reads "log" while an option with an
        // empty value reads "display-profile=".
        if (auto* values = dynamic_cast<CommandLineValueOption*>(option)) {
            out += "=";
            for (int32_t i = 0; i < values->valueCount(); ++i) out += (i ? "," : "") + utf8(values->value(i));
        }
    }
    // Null means no plain parameter was given and adds nothing, whereas a single empty one adds
    // "[]".
    if (CommandLineValueOption* plain = line.options->plainParameters()) {
        out += (out.empty() ? "[" : " [");
        for (int32_t i = 0; i < plain->valueCount(); ++i) out += (i ? "|" : "") + utf8(plain->value(i));
        out += "]";
    }
    return out;
}

// Joins the entries in the order given, with case and dashes kept. An empty list and a list of one
// empty entry both give "", so a test that has to tell them apart must look at the count.
std::string rawList(ParsedCommandLine& line) {
    std::string out;
    for (int32_t i = 0; i < line.parameters->count(); ++i) out += (i ? "|" : "") + utf8(line.parameters->keyAt(i));
    return out;
}

TEST(ProgramArguments, ParseIntoSwitchesValuesPlainParametersOrAUsageError) {
    // The rows fix these rules: an option without "=" takes the next argument even if it looks
    // like an option, "--" makes the rest plain, names ignore case, repeated values accumulate,
    // and of --fullscreen and --window the later one wins. A single dash with an undeclared letter
    // is plain, not an error.
    struct Case {
        std::vector<String> arguments;
        // After an error this still holds what was read before it: "log" for --log --frobnicate
        // --debug-log.
        std::string parsed;
        // Ends with the argument that caused the error, so --debug-log is missing from that same
        // row.
        std::string raw;
        std::string error; // what standard error gets
    } cases[] = {
        {{u"--log"}, "log", "--log", ""},
        {{u"--display-profile=p3"}, "display-profile=p3", "--display-profile=p3", ""},
        {{u"--display-profile", u"p3"}, "display-profile=p3", "--display-profile|p3", ""},
        {{u"--display-profile="}, "display-profile=", "--display-profile=", ""},
        {{u"--start-segment=a=b"}, "start-segment=a=b", "--start-segment=a=b", ""},
        {{u"--document-name", u"--log"}, "document-name=--log", "--document-name|--log", ""},
        {{u"--", u"--log", u"-s"}, "[--log|-s]", "--|--log|-s", ""},
        {{u"--LOG", u"--Start-Segment=3"}, "log start-segment=3", "--LOG|--Start-Segment=3", ""},
        {{u"--document-name=a", u"x.zpres", u"--document-name", u"b"},
         "document-name=a,b [x.zpres]",
         "--document-name=a|x.zpres|--document-name|b",
         ""},
        {{u"--fullscreen", u"--window"}, "window", "--fullscreen|--window", ""},
        {{u"--window", u"--fullscreen"}, "fullscreen", "--window|--fullscreen", ""},
        {{u"--no-pointer", u"--kiosk-enter", u"--screensaver", u"-s"},
         "no-pointer kiosk-enter screensaver s",
         "--no-pointer|--kiosk-enter|--screensaver|-s",
         ""},
        {{u"-", u"-x", u"a b"}, "[-|-x|a b]", "-|-x|a b", ""},
        {{u""}, "[]", "", ""},
        {{u"--start-segment"},
         "start-segment=",
         "--start-segment",
         "zoetrope: option '--start-segment' requires an argument\n"
         "Try 'zoetrope --help' for more information.\n"},
        {{u"--log", u"--frobnicate", u"--debug-log"},
         "log",
         "--log|--frobnicate",
         "zoetrope: unrecognized option '--frobnicate'\nTry 'zoetrope --help' for more information.\n"},
        {{u"--frobnicate=3"},
         "",
         "--frobnicate=3",
         "zoetrope: unrecognized option '--frobnicate=3'\nTry 'zoetrope --help' for more information.\n"},
        {{u"--=3"}, "", "--=3", "zoetrope: unrecognized option '--=3'\nTry 'zoetrope --help' for more information.\n"},
        {{u"--log=1"},
         "",
         "--log=1",
         "zoetrope: option '--log' doesn't allow an argument\nTry 'zoetrope --help' for more information.\n"},
        {{u"--LOG=1"},
         "",
         "--LOG=1",
         "zoetrope: option '--log' doesn't allow an argument\nTry 'zoetrope --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        ParsedCommandLine line = parseProgramArguments(c.arguments);
        // The first argument labels a failing row; the check keeps an empty row from indexing past
        // the end.
        const std::string first = c.arguments.empty() ? "" : utf8(c.arguments[0]);
        EXPECT_EQ(describe(line), c.parsed) << first;
        EXPECT_EQ(rawList(line), c.raw) << first;
        EXPECT_EQ(utf8(usageErrorReport(line.error)), c.error) << first;
    }
    EXPECT_EQ(appTexts::usageExitCode, 2);
}

TEST(ProgramArguments, AnEmptyArgumentIsAnEmptyPlainValueInTheRawList) {
    ParsedCommandLine line = parseProgramArguments({u"", u"doc"});
    // Asserted, not merely expected, because the next line indexes the list.
    ASSERT_EQ(line.parameters->count(), 2);
    EXPECT_EQ(line.parameters->keyAt(0), u"");
    ASSERT_TRUE(line.options->plainParameters());
    EXPECT_EQ(line.options->plainParameters()->valueCount(), 2);
    EXPECT_EQ(line.options->plainParameters()->value(1), u"doc");
}

TEST(CommandLineOptions, LookUpLowerCasedAndTellSwitchesFromOptionsWithValues) {
    ParsedCommandLine line = parseProgramArguments({u"--log", u"--start-segment=4", u"--start-segment", u"7"});
    CommandLineOptions& options = *line.options;
    EXPECT_TRUE(options.hasSwitch(u"LOG"));
    EXPECT_FALSE(options.hasSwitch(u"debug-log"));
    EXPECT_FALSE(dynamic_cast<CommandLineValueOption*>(options.findOption(u"log")));
    // Starts non-empty to show that a failed lookup clears the text instead of leaving the old
    // value.
    String text = u"stale";
    EXPECT_FALSE(optionValue(&options, u"log", 0, text));
    EXPECT_EQ(text, u"");
    // The index counts values across repeated options: 4 is at 0 and 7 at 1, so 2 is the first
    // index past the end.
    EXPECT_TRUE(optionValue(&options, u"Start-Segment", 1, text));
    EXPECT_EQ(text, u"7");
    EXPECT_FALSE(optionValue(&options, u"start-segment", 2, text));
    EXPECT_FALSE(optionValue(&options, u"start-segment", -1, text));
    EXPECT_FALSE(optionValue(nullptr, u"start-segment", 0, text));
    // Unlike option lookup, the raw list is matched exactly, including case. The last check fails
    // to match because --start-segment and 7 came as two arguments and stay two entries.
    EXPECT_TRUE(hasRawParameter(line.parameters.get(), u"--log"));
    EXPECT_FALSE(hasRawParameter(line.parameters.get(), u"--LOG"));
    EXPECT_FALSE(hasRawParameter(line.parameters.get(), u"--start-segment=7"));
}

TEST(CommandTexts, RefuseNothingAndKeepUnknownOptions) {
    // Each piece would be treated differently in program arguments: the quoted "--log" is plain,
    // unknown --later and --flag are kept, --log=1 still counts as the switch, and the final
    // --start-segment gets an empty value. The 7 is the bucket count.
    ParsedCommandLine line = parseCommandText(u"\"--log\" doc.zpres --later=1 --flag --log=1 --start-segment", 7);
    EXPECT_EQ(line.options->bucketCount(), 7);
    EXPECT_EQ(line.error.kind, UsageError::Kind::none);
    // The unknown options are absent here because the helper only walks declared entries, hence
    // the separate lookups below.
    EXPECT_EQ(describe(line), "log start-segment= [--log|doc.zpres]");
    String text;
    EXPECT_TRUE(optionValue(line.options.get(), u"later", 0, text));
    EXPECT_EQ(text, u"1");
    EXPECT_TRUE(line.options->hasSwitch(u"flag"));
    // Without a second argument the bucket count is 251.
    EXPECT_EQ(parseCommandText(u"x").options->bucketCount(), 251);
}

TEST(Help, NamesEverySpellingOfTheTableOnALineOfItsOwn) {
    const std::string help = utf8(helpText());
    for (const auto& entry : appTexts::commandLineEntries) {
        // Short forms are indented by two spaces and long ones by six, which lines up the names'
        // double dashes after the room for a short form.
        std::string spelling = (entry.shortForm ? "  -" : "      --") + utf8(entry.name);
        if (entry.argument) spelling += "=" + utf8(entry.argument);
        // The line break before and the blank after make this match a whole spelling at the start
        // of a line, so a longer name with the same beginning cannot satisfy it.
        EXPECT_NE(help.find("\n" + spelling + " "), std::string::npos) << spelling;
        EXPECT_NE(help.find(utf8(entry.help) + "\n"), std::string::npos) << spelling;
    }
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(help.rfind("Usage: zoetrope [OPTION]... [DOCUMENT]\n", 0), 0u);
}

TEST(Help, RawParametersAreSpellingsOfDeclaredSwitches) {
    // Each would otherwise be a usage error in the program's own arguments.
    std::vector<String> raw = {appTexts::pointerOffParameter, appTexts::kioskEnterParameter,
                               appTexts::runStateParameters[0], appTexts::runStateParameters[1]};
    ParsedCommandLine line = parseProgramArguments(raw);
    EXPECT_EQ(line.error.kind, UsageError::Kind::none);
    for (const String& parameter : raw) EXPECT_TRUE(hasRawParameter(line.parameters.get(), parameter));
    EXPECT_EQ(describe(line), "no-pointer kiosk-enter screensaver s");
}

} // namespace
} // namespace zt

#pragma once
// The fixed texts and open values the application shell chooses, together so that they are found
// and changed in one place: the command line and its messages, and the document format.
#include <cstdint>

namespace zt::appTexts {

inline constexpr char16_t programName[] = u"zoetrope";

// The command line. Names are given without their dashes; a long name is written --name, a
// short one -x. The nameless option collects the plain parameters.
inline constexpr char16_t logSwitch[] = u"log";
inline constexpr char16_t debugLogSwitch[] = u"debug-log";
inline constexpr char16_t colorSwitch[] = u"no-color-management";
inline constexpr char16_t displayProfileOption[] = u"display-profile";
inline constexpr char16_t documentNameOption[] = u"document-name";
inline constexpr char16_t startSegmentOption[] = u"start-segment";
inline constexpr char16_t startPositionOption[] = u"start-position";
inline constexpr char16_t playerSwitch[] = u"fullscreen";
inline constexpr char16_t windowSwitch[] = u"window";
inline constexpr char16_t pointerOffName[] = u"no-pointer";
inline constexpr char16_t kioskEnterName[] = u"kiosk-enter";
inline constexpr char16_t runStateName[] = u"screensaver";
inline constexpr char16_t runStateShortName[] = u"s";
inline constexpr char16_t helpSwitch[] = u"help";
inline constexpr char16_t versionSwitch[] = u"version";
inline constexpr char16_t plainParameters[] = u"";

// The parameters the shell compares as written (case-sensitive, whole text).
inline constexpr char16_t pointerOffParameter[] = u"--no-pointer";
inline constexpr char16_t kioskEnterParameter[] = u"--kiosk-enter";
inline constexpr const char16_t* runStateParameters[2] = {u"--screensaver", u"-s"};

// The display-profile option's presets and the keyword that stands for the platform's default.
inline constexpr const char16_t* displayProfilePresets[3] = {u"srgb", u"p3", u"rec2020"};
inline constexpr char16_t displayProfileDefaultKeyword[] = u"default";

struct CommandLineEntry {
    const char16_t* name;
    bool shortForm;           // written -x rather than --name
    const char16_t* argument; // the value's placeholder in the help; null for a switch
    const char16_t* cancels;  // the switch that this one clears (the later of the two wins), or null
    const char16_t* help;
};

// Every switch and option the program knows, in the order --help lists them.
inline constexpr CommandLineEntry commandLineEntries[] = {
    {logSwitch, false, nullptr, nullptr, u"write a log file beside the program, or in the state folder"},
    {debugLogSwitch, false, nullptr, nullptr, u"send the log to the debugger output (standard error)"},
    {colorSwitch, false, nullptr, nullptr, u"show pictures without colour management"},
    {displayProfileOption, false, u"NAME|FILE", nullptr,
     u"colour profile of the display: srgb, p3, rec2020, default or an ICC file"},
    {documentNameOption, false, u"NAME", nullptr, u"open the document of this name when no DOCUMENT is given"},
    {startSegmentOption, false, u"N", nullptr, u"start at segment N (1 is the first)"},
    {startPositionOption, false, u"N", nullptr, u"start N - 1 milliseconds into the presentation"},
    {playerSwitch, false, nullptr, windowSwitch, u"start full screen"},
    {windowSwitch, false, nullptr, playerSwitch, u"start in a window (the default)"},
    {pointerOffName, false, nullptr, nullptr, u"ignore the mouse"},
    {kioskEnterName, false, nullptr, nullptr, u"let the Enter key send the kiosk command"},
    {runStateName, false, nullptr, nullptr, u"run as the screen saver when the document allows it"},
    {runStateShortName, true, nullptr, nullptr, u"the same as --screensaver"},
    {helpSwitch, false, nullptr, nullptr, u"display this help and exit"},
    {versionSwitch, false, nullptr, nullptr, u"output version information and exit"},
};

inline constexpr char16_t longOptionPrefix[] = u"--";
inline constexpr char16_t shortOptionPrefix[] = u"-";
inline constexpr char16_t valueSeparator = u'=';
inline constexpr char16_t endOfOptions[] = u"--";

// --help: the text around the program's name before the table, the width of the table's first
// column (where the descriptions start) and the indent of long and short spellings.
inline constexpr char16_t usageBefore[] = u"Usage: ";
inline constexpr char16_t usageAfter[] = u" [OPTION]... [DOCUMENT]\n"
                                         u"Plays the multimedia presentation document DOCUMENT.\n"
                                         u"\n";
inline constexpr int32_t helpColumn = 36;
inline constexpr char16_t helpLongIndent[] = u"      ";
inline constexpr char16_t helpShortIndent[] = u"  ";

// Usage errors, in the words GNU tools use, and the exit code they give. The second line names
// the program and its help switch between its two parts.
inline constexpr int32_t usageExitCode = 2;
inline constexpr char16_t messageSeparator[] = u": ";
inline constexpr char16_t unknownOptionText[] = u"unrecognized option '";
inline constexpr char16_t optionText[] = u"option '";
inline constexpr char16_t missingValueText[] = u"' requires an argument";
inline constexpr char16_t unexpectedValueText[] = u"' doesn't allow an argument";
inline constexpr char16_t quoteClose[] = u"'";
inline constexpr char16_t tryHelpBefore[] = u"Try '";
inline constexpr char16_t tryHelpAfter[] = u"' for more information.";

// Command texts: the quote and the escape character. A history entry is the prefix, the quoted
// path of the document, a blank and the start-segment option with the 1-based segment number.
inline constexpr char16_t commandQuote = u'"';
inline constexpr char16_t commandEscape = u'\\';
inline constexpr char16_t historyPrefix[] = u"";

} // namespace zt::appTexts

#pragma once
// The fixed texts and open values the application shell chooses, together so that they are found
// and changed in one place: the command line and its messages, and the document format.
#include <cstdint>
#include <limits>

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

// The program shows its windows through SDL unless ZT_VIDEO_DRIVER names another driver; when
// the driver cannot start (no display), it says why and ends with this code.
inline constexpr char defaultVideoDriver[] = "sdl";
inline constexpr int32_t noDisplayExitCode = 1;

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

// Document files: the extension of a document, and the folder form: a folder with the folder
// extension holding the document file under two inner folders. Names with the document extension
// are also tried as document folders.
inline constexpr char16_t documentExtension[] = u".zpres";
inline constexpr char16_t documentFolderExtension[] = u".zpresd";
inline constexpr const char16_t* documentFolderInnerNames[2] = {u"content", u"show"};
inline constexpr char16_t documentFileName[] = u"document.zpres";
inline constexpr char16_t documentFileExtension[] = u".zpres";
inline constexpr bool nameResolutionEnabled = true;
// Larger files are not documents.
inline constexpr int64_t largestDocument = 16 * 1024 * 1024;

// Why a document did not open.
inline constexpr char16_t documentMissing[] = u"the document file does not exist";
inline constexpr char16_t documentNotADocument[] = u"the file is not a presentation document";
inline constexpr char16_t documentUnreadable[] = u"the document file cannot be read";

// The sections and keys of a document.
inline constexpr char16_t documentSection[] = u"document";
inline constexpr char16_t setKey[] = u"set";
inline constexpr char16_t captionKey[] = u"caption";
inline constexpr char16_t widthKey[] = u"width";
inline constexpr char16_t heightKey[] = u"height";
inline constexpr char16_t noExclusiveFullScreenKey[] = u"no-exclusive-fullscreen";

inline constexpr char16_t timelineSection[] = u"timeline";
inline constexpr char16_t endingKey[] = u"ending";
inline constexpr char16_t doubleClickKey[] = u"double-click";
inline constexpr char16_t doubleClickFullScreenKey[] = u"double-click-fullscreen";
inline constexpr char16_t pauseOnHoldKey[] = u"pause-on-hold";
inline constexpr char16_t wheelOffKey[] = u"wheel-off";
inline constexpr char16_t pointerIdleKey[] = u"pointer-idle";
inline constexpr char16_t pointerIdleSecondsKey[] = u"pointer-idle-seconds";
inline constexpr char16_t ownPathKey[] = u"own-path";
inline constexpr char16_t runStateKey[] = u"run-state";
// The exit action: a block of the timeline section, read through colon paths.
inline constexpr char16_t exitModePath[] = u"exit:mode";
inline constexpr char16_t exitTextPath[] = u"exit:text";
inline constexpr char16_t exitOnlyAtEndPath[] = u"exit:only-at-end";

inline constexpr char16_t inputSection[] = u"input";
inline constexpr char16_t soundsSection[] = u"sounds";
inline constexpr char16_t stylesSection[] = u"styles";
inline constexpr char16_t mediaSection[] = u"media";

// One section per segment: the word, blanks, then the segment's name; its length, the length of
// the incoming transition and the settle time, in milliseconds.
inline constexpr char16_t pageSectionWord[] = u"page";
inline constexpr char16_t durationKey[] = u"duration";
inline constexpr char16_t transitionDurationKey[] = u"transition-duration";
inline constexpr char16_t settleKey[] = u"settle";

// The ending setting: 0 endless (segment indices wrap), 1 the end closes the window, any other
// value ends without closing (read as 2).
inline constexpr int32_t endlessEnding = 0;
inline constexpr int32_t closingEnding = 1;
inline constexpr int32_t stayingEnding = 2;
inline constexpr int32_t defaultEnding = closingEnding;
// The longest timeline, in milliseconds: positions are 32-bit.
inline constexpr double longestTimeline = std::numeric_limits<int32_t>::max();

// Log lines of documents: the segment notification ("segment N (name)", N counted from 1), the
// resource container's refusals and matches, and the timeline that cannot run endless.
inline constexpr char16_t segmentLogText[] = u"segment ";
inline constexpr char16_t segmentLogNameOpen[] = u" (";
inline constexpr char16_t segmentLogNameClose[] = u")";
inline constexpr char16_t resourceRefusedText[] = u"Resource refused: ";
inline constexpr char16_t resourceReasonSeparator[] = u": ";
inline constexpr char16_t resourceAbsoluteName[] = u"an absolute name";
inline constexpr char16_t resourceDriveOrShare[] = u"a drive or share name";
inline constexpr char16_t resourceParentStep[] = u"a step to the parent folder";
inline constexpr char16_t resourceNulCharacter[] = u"a NUL character";
inline constexpr char16_t resourceLeadsOutside[] = u"a symbolic link on its way leads outside the document folder";
inline constexpr char16_t resourceCaseMatchText[] = u"Resource found ignoring case: ";
inline constexpr char16_t resourceCaseMatchAs[] = u" as ";
inline constexpr char16_t logUnsafeCharacter = u'?';
inline constexpr char16_t endlessWithoutLengthText[] = u"An endless timeline without length ends instead: ";

} // namespace zt::appTexts

#pragma once
// The command-line parser, for the program's arguments and for command texts alike. GNU forms:
// --name for a switch; --name=value or --name value for an option declared as taking a value;
// "--" ends the options; every other parameter is a plain one, a value of the nameless option.
// Names are lower-cased, and repeated options collect their values in order. The program's
// arguments are checked strictly (usage errors); command texts refuse nothing: an unknown option
// is kept and ignored.
#include <vector>

#include "app/command_line/command_line_options.h"
#include "app/command_line/command_text.h"

namespace zt {

struct UsageError {
    enum class Kind { none, unknownOption, missingValue, unexpectedValue };
    Kind kind = Kind::none;
    // The option as the message shows it: the argument as written for an unknown option, else
    // its lower-cased long form.
    String option;
};

struct ParsedCommandLine {
    Ref<CommandLineOptions> options;
    Ref<KeyedList> parameters;
    // Parsing stops at the first usage error; what came before it is kept.
    UsageError error;
};

// The program's arguments (without the program itself), checked against commandLineEntries.
ParsedCommandLine parseProgramArguments(const std::vector<String>& arguments);
// A command text, into options of bucketCount buckets.
ParsedCommandLine parseCommandText(const String& text, int32_t bucketCount = CommandLineOptions::defaultBucketCount);

// What the program writes to standard error for a usage error: the message after the program's
// name, then the line that points to --help. Empty for no error.
String usageErrorReport(const UsageError& error);
// The text of --help: every entry of commandLineEntries on a line of its own.
String helpText();

} // namespace zt

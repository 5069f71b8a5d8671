/*
 * Turns a list of arguments into a table of options, a list of the raw parameters and at most one
 * usage error. Program arguments and command texts go through the same loop and differ in the
 * strict flag: strict parsing stops at the first error, lenient parsing keeps or drops what it
 * cannot place. The table of declared entries decides whether a long option takes a value, and the
 * help text is built from that same table.
 */
#include "app/command_line/command_line_parser.h"

#include <algorithm>
#include <optional>

#include "app/app_texts.h"
#include "foundation/text/utf16.h"

namespace zt {

namespace {

// The comparison is exact, so callers pass the name already lower-cased and without its dashes.
// Long and short forms are separate: "s" is found only as a short name.
const appTexts::CommandLineEntry* findEntry(const String& name, bool shortForm) {
    for (const auto& entry : appTexts::commandLineEntries)
        if (entry.shortForm == shortForm && name == entry.name) return &entry;
    return nullptr;
}

String spelling(const appTexts::CommandLineEntry& entry) {
    return String(entry.shortForm ? appTexts::shortOptionPrefix : appTexts::longOptionPrefix) + entry.name;
}

bool startsWith(const String& text, const char16_t* prefix) {
    return text.starts_with(prefix);
}

// The declared short switch the argument spells (-x), or null: other single-dash texts are plain.
const appTexts::CommandLineEntry* shortEntry(const String& text) {
    // A lone "-" is too short to be a switch and ends up as a plain parameter. So does an
    // undeclared one such as -x, in strict parsing too.
    if (text.size() < 2 || !startsWith(text, appTexts::shortOptionPrefix)) return nullptr;
    return findEntry(lowerCase(text.substr(1)), true);
}

// Good for one run: run() moves the result out of the parser.
class Parser {
public:
    Parser(bool strict, int32_t bucketCount)
        : strict_(strict) {
        result_.options = Ref<CommandLineOptions>::adopt(new CommandLineOptions(bucketCount));
        result_.parameters = makeRef<KeyedList>();
    }

    ParsedCommandLine run(const std::vector<CommandArgument>& arguments) {
        bool optionsEnded = false;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const CommandArgument& argument = arguments[i];
            // Every argument is recorded as written before it is classified, so the raw list also
            // holds "--" and an argument that causes an error.
            result_.parameters->addKey(argument.text);
            const String& text = argument.text;
            // Tested first, so that a quoted "--" or "--log" is plain text and nothing after the
            // end mark is read as an option.
            if (optionsEnded || argument.quoted) {
                addPlain(text);
            } else if (text == appTexts::endOfOptions) {
                optionsEnded = true;
            } else if (startsWith(text, appTexts::longOptionPrefix)) {
                const std::size_t equals = text.find(appTexts::valueSeparator, 2);
                // For --Start-Segment=3 the separator is at index 15, so 13 characters from index
                // 2 give the name, start-segment, and the rest gives the value 3. A later '='
                // belongs to the value.
                const String name = lowerCase(text.substr(2, equals == String::npos ? String::npos : equals - 2));
                // Kept optional so that --name= (an empty value) differs from --name (no value, so
                // the next argument may supply it).
                std::optional<String> value;
                if (equals != String::npos) value = text.substr(equals + 1);
                const CommandArgument* next = i + 1 < arguments.size() ? &arguments[i + 1] : nullptr;
                if (!longOption(text, name, value, next, i)) break;
            } else if (const auto* entry = shortEntry(text)) {
                addSwitch(*entry);
            } else {
                addPlain(text);
            }
        }
        return std::move(result_);
    }

private:
    // False at a usage error. A value taken from the next argument moves i past it.
    bool longOption(const String& text, const String& name, const std::optional<String>& value,
                    const CommandArgument* next, std::size_t& i) {
        const appTexts::CommandLineEntry* entry = name.empty() ? nullptr : findEntry(name, false);
        // An undeclared option never takes the next argument: in a command text, "--foo bar" gives
        // a switch foo and a plain parameter bar. A nameless form such as --=x is dropped there,
        // and is an unknown option in strict parsing.
        if (!entry) {
            if (strict_) return fail(UsageError::Kind::unknownOption, text);
            // Kept so that a command text written for a later version still opens its document.
            if (!name.empty() && value)
                result_.options->addValueOption(name)->addValue(*value);
            else if (!name.empty())
                result_.options->addSwitch(name);
            return true;
        }
        if (!entry->argument) {
            // Lenient parsing drops the surplus value and still sets the switch.
            if (value && strict_) return fail(UsageError::Kind::unexpectedValue, spelling(*entry));
            addSwitch(*entry);
            return true;
        }
        // Made before a value is known: a command text ending in --document-name leaves the option
        // present with no values, so hasSwitch() is true while optionValue() is false.
        CommandLineValueOption* option = result_.options->addValueOption(name);
        if (value) {
            option->addValue(*value);
        } else if (next) {
            // As GNU does: the next argument is the value, whatever it looks like.
            result_.parameters->addKey(next->text);
            option->addValue(next->text);
            // The loop's own increment then steps past the value, which is why its text had to be
            // added to the raw list here.
            ++i;
        } else if (strict_) {
            return fail(UsageError::Kind::missingValue, spelling(*entry));
        }
        return true;
    }

    void addSwitch(const appTexts::CommandLineEntry& entry) {
        // After --fullscreen --window only window is left, so code reading the table never meets
        // both.
        if (entry.cancels) result_.options->removeOption(entry.cancels);
        result_.options->addSwitch(entry.name);
    }

    void addPlain(const String& text) { result_.options->addValueOption(appTexts::plainParameters)->addValue(text); }

    // Returns false so that callers can pass the result straight on, which ends the loop in run().
    bool fail(UsageError::Kind kind, const String& option) {
        result_.error = {kind, option};
        return false;
    }

    bool strict_;
    ParsedCommandLine result_;
};

} // namespace

ParsedCommandLine parseProgramArguments(const std::vector<String>& arguments) {
    std::vector<CommandArgument> plain;
    plain.reserve(arguments.size());
    // Marked as unquoted, so an argument that begins with dashes is read as an option.
    for (const String& argument : arguments) plain.push_back({argument, false});
    return Parser(true, CommandLineOptions::defaultBucketCount).run(plain);
}

ParsedCommandLine parseCommandText(const String& text, int32_t bucketCount) {
    return Parser(false, bucketCount).run(splitCommandText(text));
}

String usageErrorReport(const UsageError& error) {
    String message;
    switch (error.kind) {
    case UsageError::Kind::unknownOption:
        message = appTexts::unknownOptionText + error.option + appTexts::quoteClose;
        break;
    case UsageError::Kind::missingValue:
        message = appTexts::optionText + error.option + appTexts::missingValueText;
        break;
    case UsageError::Kind::unexpectedValue:
        message = appTexts::optionText + error.option + appTexts::unexpectedValueText;
        break;
    case UsageError::Kind::none:
        return String();
    }
    // A missing value gives, for example, "zoetrope: option '--start-segment' requires an
    // argument", then the line pointing to --help.
    return appTexts::programName + String(appTexts::messageSeparator) + message + u"\n" + appTexts::tryHelpBefore +
           appTexts::programName + u" " + appTexts::longOptionPrefix + appTexts::helpSwitch + appTexts::tryHelpAfter +
           u"\n";
}

String helpText() {
    String text = String(appTexts::usageBefore) + appTexts::programName + appTexts::usageAfter;
    for (const auto& entry : appTexts::commandLineEntries) {
        String line = String(entry.shortForm ? appTexts::helpShortIndent : appTexts::helpLongIndent) + spelling(entry);
        if (entry.argument) line += appTexts::valueSeparator + String(entry.argument);
        line += u"  ";
        // The larger of the two lengths only pads and never cuts. The display-profile line is 6 +
        // 17 + 1 + 9 + 2 = 35 characters and gets one more blank to reach column 36; a longer one
        // would push its description right.
        line.resize(std::max<std::size_t>(line.size(), appTexts::helpColumn), u' ');
        text += line + entry.help + u"\n";
    }
    return text;
}

} // namespace zt

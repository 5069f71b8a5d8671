/*
 * Splits a command text into arguments and builds texts that split back into the same arguments.
 * Both directions share one escape rule, so a change to the splitting needs the matching change in
 * the quoting.
 */
#include "app/command_line/command_text.h"

#include "app/app_texts.h"
#include "foundation/text/numbers.h"

namespace zt {

namespace {

bool isBlank(Char c) {
    return c <= 32;
}

// Whether the escape at i stands for the character after it.
bool escapes(const String& text, std::size_t i) {
    return text[i] == appTexts::commandEscape && i + 1 < text.size() &&
           (text[i + 1] == appTexts::commandQuote || text[i + 1] == appTexts::commandEscape);
}

} // namespace

std::vector<CommandArgument> splitCommandText(const String& text) {
    std::vector<CommandArgument> arguments;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i >= text.size()) return arguments;
        CommandArgument argument;
        // Only the first character decides: "--log" in quotes is marked, --name="a b" is not, nor
        // is an argument that begins with an escaped quote.
        argument.quoted = text[i] == appTexts::commandQuote;
        bool inQuotes = false;
        while (i < text.size() && (inQuotes || !isBlank(text[i]))) {
            // Escapes are tested before quotes, otherwise the quote in \" would open or close a
            // group.
            if (escapes(text, i)) {
                argument.text += text[i + 1];
                i += 2;
            } else if (text[i] == appTexts::commandQuote) {
                inQuotes = !inQuotes;
                ++i;
            } else {
                argument.text += text[i++];
            }
        }
        // Reached for "" too, which gives an empty, quoted argument.
        arguments.push_back(std::move(argument));
    }
}

String quoteArgument(const String& text) {
    String quoted(1, appTexts::commandQuote);
    for (Char c : text) {
        // Without the doubling, a path ending in a backslash would escape the closing quote.
        if (c == appTexts::commandQuote || c == appTexts::commandEscape) quoted += appTexts::commandEscape;
        quoted += c;
    }
    quoted += appTexts::commandQuote;
    return quoted;
}

String historyCommandText(const String& path, int32_t segmentNumber) {
    return String(appTexts::historyPrefix) + quoteArgument(path) + u" " + appTexts::longOptionPrefix +
           appTexts::startSegmentOption + appTexts::valueSeparator + intToStr(segmentNumber);
}

} // namespace zt

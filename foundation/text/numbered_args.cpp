/*
 * Replaces numbered placeholders in one left-to-right pass, writing to a separate string so that
 * inserted arguments are never read as pattern.
 */
#include "foundation/text/numbered_args.h"

namespace zt {

String formatNumberedArgs(const String& pattern, std::span<const String> args) {
    String out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] != u'%') {
            out += pattern[i++];
            continue;
        }
        ++i;
        std::size_t number = 0;
        bool tooLarge = false;
        for (; i < pattern.size() && pattern[i] >= u'0' && pattern[i] <= u'9'; ++i) {
            number = number * 10 + (pattern[i] - u'0');
            // Stays set once the number passes the argument count, so a long digit run that wraps
            // around cannot land on a valid index.
            tooLarge = tooLarge || number > args.size();
        }
        if (!tooLarge && number >= 1 && number <= args.size()) out += args[number - 1];
    }
    return out;
}

} // namespace zt

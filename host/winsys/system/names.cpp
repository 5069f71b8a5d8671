/*
 * Lowercases A to Z only, leaving other characters alone; null gives an empty string.
 */
#include "host/winsys/names.h"

namespace host {

std::u16string foldedName(const char16_t* name) {
    std::u16string s = name ? name : u"";
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    return s;
}

} // namespace host

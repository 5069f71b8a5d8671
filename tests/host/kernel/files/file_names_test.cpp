#include "host/kernel/file_names.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(FileNames, UnicodeNamesConvertBothWays) {
    const std::u16string wide = u"caf\u00E9/\u65E5\u672C/\U0001F600.png";
    const std::string bytes = "caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x98\x80.png";
    EXPECT_EQ(nativeName(wide), bytes);
    EXPECT_EQ(wideName(bytes), wide);
}

TEST(FileNames, BytesThatAreNotUtf8SurviveTheRoundTrip) {
    const std::string cases[] = {
        "latin1-\xE9.txt",  // a lone lead byte
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // an encoded surrogate
        "cut-\xE6\x97",     // a sequence cut short at the end
        "\xF5\x80\x80\x80", // past U+10FFFF
    };
    for (const std::string& bytes : cases) {
        const std::u16string wide = wideName(bytes);
        EXPECT_EQ(nativeName(wide), bytes);
        for (char16_t c : wide) EXPECT_TRUE(c < 0xD800 || c >= 0xDC80) << "no unpaired high surrogate";
    }
    // A lone surrogate that is not an escaped byte cannot be named; it becomes U+FFFD.
    EXPECT_EQ(nativeName(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

} // namespace
} // namespace host

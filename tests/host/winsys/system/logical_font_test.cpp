/*
 * Converts a wide logical font to the narrow form and back, with a short, a longest and an empty
 * face name.
 */
#include "host/winsys/logical_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace host {
namespace {

// The face may have at most 31 characters. The copy writes no terminator and relies on the zeroed
// structure to supply it.
LOGFONTW wideFont(const std::u16string& face) {
    LOGFONTW f{};
    f.lfHeight = -13;
    f.lfWeight = FW_BOLD;
    f.lfItalic = 1;
    f.lfCharSet = DEFAULT_CHARSET;
    std::copy(face.begin(), face.end(), f.lfFaceName);
    return f;
}

TEST(LogicalFonts, BothFormsCarryTheFieldsAndTheFace) {
    for (const std::u16string& face : {std::u16string(u"Zt Box"), std::u16string(31, u'x'), std::u16string()}) {
        const LOGFONTA a = logFontToAnsi(wideFont(face));
        EXPECT_EQ(a.lfHeight, -13);
        EXPECT_EQ(a.lfWeight, FW_BOLD);
        EXPECT_EQ(a.lfItalic, 1);
        EXPECT_EQ(a.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(std::strlen(a.lfFaceName), face.size());
        const LOGFONTW back = logFontFromAnsi(a);
        // The fields before the face have the same layout in both forms, so one comparison covers
        // them all, including those wideFont leaves at zero.
        EXPECT_EQ(std::memcmp(&back, &a, offsetof(LOGFONTA, lfFaceName)), 0);
        EXPECT_EQ(std::u16string(back.lfFaceName), face);
    }
}

} // namespace
} // namespace host

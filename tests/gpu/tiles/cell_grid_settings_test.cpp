/*
 * Checks three pieces of cell-grid arithmetic that need no graphics device: turning a
 * comma-separated text into a list of fixed length, comparing two settings field by field, and
 * finding one cell's rectangle in a picture.
 */
#include "gpu/tiles/cell_grid_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace zt {
namespace {

TEST(CellGridSettingsTest, ParseCellValues) {
    struct Case {
        const char* text;
        std::vector<int32_t> values;
    };
    // The list always ends with valueCount entries: a short one repeats its last number, a long
    // one is cut, and empty text gives 100 throughout. A field that is no number counts as 0, and
    // that 0 is then repeated, so "7,x" becomes 7, 0, 0, 0.
    const Case cases[] = {
        {"1,2", {1, 2, 2, 2}},         {"", {100, 100, 100, 100}}, {"7,x", {7, 0, 0, 0}},
        {"1,2,3,4,5,6", {1, 2, 3, 4}}, {"-3", {-3, -3, -3, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CellGridSettings settings;
        settings.valueCount = 4;
        // The old entry must be gone afterwards, since parsing replaces the list and does not
        // append to it.
        settings.values = {9};
        parseCellValues(Utf8Text::fromBytes(c.text), settings);
        EXPECT_EQ(settings.values, c.values);
    }
    CellGridSettings none;
    parseCellValues(Utf8Text::fromBytes("5"), none);
    EXPECT_TRUE(none.values.empty());
}

TEST(CellGridSettingsTest, SettingsDifferingInOneValueAreNotTheSame) {
    CellGridSettings a;
    a.cellMode = true;
    a.cellColumns = 3;
    a.cellRows = 2;
    a.valueCount = 3;
    a.values = {100, 50, 25};
    a.auxInt = 4;
    a.auxReal = 0.5;
    EXPECT_TRUE(sameCellGridSettings(a, a));
    auto changed = [&](auto change) {
        CellGridSettings b = a;
        change(b);
        return !sameCellGridSettings(a, b);
    };
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.cellMode = false; }));
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.cellColumns = 4; }));
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.cellRows = 1; }));
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.valueCount = 2; }));
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.values[1] = 51; }));
    // Here valueCount still says 3 while the list holds 2, so the comparison has to look at the
    // list's own length too.
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.values.pop_back(); }));
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.auxInt = 5; }));
    EXPECT_TRUE(changed([](CellGridSettings& b) { b.auxReal = 0.25; }));
}

TEST(CellGridSettingsTest, CellRect) {
    // Column 2 of 3 runs from 2 * 100 / 3 to 100, and row 1 of 2 from 25 to 50.
    RectF r = cellRect(100, 50, 3, 2, 2, 1);
    EXPECT_FLOAT_EQ(r.left, 66.666664f);
    EXPECT_FLOAT_EQ(r.top, 25.0f);
    EXPECT_FLOAT_EQ(r.right, 100.0f);
    EXPECT_FLOAT_EQ(r.bottom, 50.0f);
}

} // namespace
} // namespace zt

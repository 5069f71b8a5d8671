/*
 * Parses the per-cell value list, compares two settings and computes the rectangle of one cell.
 * valueCount must be set before parseCellValues runs, because it alone sizes the new list, which
 * then replaces the old one whole.
 */
#include "gpu/tiles/cell_grid_settings.h"

#include <algorithm>

#include "foundation/text/split_text.h"
#include "gpu/gpu_constants.h"

namespace zt {

CellGridSettings defaultCellGridSettings;

void parseCellValues(const Utf8Text& text, CellGridSettings& settings) {
    std::vector<int32_t> values(static_cast<size_t>(std::max(settings.valueCount, 0)));
    SplitText split;
    split.split(text, ',');
    int32_t n = split.fieldCount();
    int32_t count = static_cast<int32_t>(values.size());
    for (int32_t i = 0; i < count; ++i) {
        // Testing for no fields first means the last branch runs only after field 0 was stored, so
        // i - 1 is never -1. With valueCount 4, the text 30,60 gives 30, 60, 60, 60.
        if (n == 0)
            values[static_cast<size_t>(i)] = cellValueDefault;
        else if (i < n)
            values[static_cast<size_t>(i)] = split.fieldInt(i, 0);
        else
            values[static_cast<size_t>(i)] = values[static_cast<size_t>(i - 1)];
    }
    settings.values = std::move(values);
}

bool sameCellGridSettings(const CellGridSettings& a, const CellGridSettings& b) {
    return a.cellMode == b.cellMode && a.cellColumns == b.cellColumns && a.cellRows == b.cellRows &&
           a.valueCount == b.valueCount && a.auxReal == b.auxReal && a.auxInt == b.auxInt && a.values == b.values;
}

RectF cellRect(double width, double height, int32_t columns, int32_t rows, int32_t column, int32_t row) {
    double cw = width / columns, ch = height / rows;
    // The far edge is the same product as the next cell's near edge, so neighbours meet without
    // gap or overlap.
    return makeRectF(static_cast<float>(column * cw), static_cast<float>(row * ch),
                     static_cast<float>(cw * (column + 1)), static_cast<float>(ch * (row + 1)));
}

void stopCellGridSettingsModule() {
    defaultCellGridSettings = CellGridSettings{};
}

} // namespace zt

#pragma once
// CellGridSettings: the parameters of a picture drawn as a grid of cells (whether cell mode is
// on, the grid's columns and rows, one value per cell and two spare values), with the parsing of
// the per-cell list and the comparison that tells whether two grids need different drawing.
#include <cstdint>
#include <vector>

#include "drawing/geometry/rectangles.h"
#include "foundation/text/utf8_text.h"

namespace zt {

struct CellGridSettings {
    bool cellMode = false;
    int32_t cellColumns = 1;
    int32_t cellRows = 1;
    // The number of entries parseCellValues gives values.
    int32_t valueCount = 0;
    std::vector<int32_t> values;
    int32_t auxInt = 0;
    double auxReal = 0;
};

// The value callers start from; its values are released when the GPU library stops.
extern CellGridSettings defaultCellGridSettings;

// Fills settings.values with valueCount entries from a comma-separated list: 100 each for an
// empty text, else the fields read as numbers (0 for one that is not), the last given value
// repeated to the end and fields beyond valueCount ignored.
void parseCellValues(const Utf8Text& text, CellGridSettings& settings);
bool sameCellGridSettings(const CellGridSettings& a, const CellGridSettings& b);
// Cell (column, row) of a width x height area split into columns x rows equal cells.
RectF cellRect(double width, double height, int32_t columns, int32_t rows, int32_t column, int32_t row);

void stopCellGridSettingsModule();

} // namespace zt

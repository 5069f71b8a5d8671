#pragma once
// The reveals made of tiles: the frame is cut into a grid, every tile starts its own motion at
// its own point of the run, and each tile only ever grows inside its own place, so what the
// shape covers never shrinks. size is the tile side (or the strip width) in pixels, kept to at
// least a few pixels and at most 64 tiles a side.
#include <cstdint>
#include <vector>

#include "gpu/transitions/shapes/triangle_shape.h"

namespace zt {

// The number of tiles of about side pixels along an extent: at least 1; side below the minimum
// tile side (or not a number) counts as the minimum.
int32_t tileCountAlong(float extent, float side);

// How one tile comes into view.
enum class TileMotion : uint8_t {
    // Turns about its vertical centre line.
    turnAbout,
    // Turns about its horizontal centre line.
    turnOver,
    // Grows from its centre, fading in.
    grow,
};

class TileWaveShape : public RevealShape {
public:
    void render(float t) override;

    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    // Where the tile starts, as a part of the spread.
    float startOf(int32_t column, int32_t row) const { return starts_[row * columns_ + column]; }

protected:
    // Every tile starts at 0 until setStart; spread is the part of the run over which the starts
    // lie, the rest being each tile's own motion.
    TileWaveShape(const ShapeFrame& frame, int32_t columns, int32_t rows, TileMotion motion, float spread,
                  ShapeRange range, Vec2 fixedPoint);

    void setStart(int32_t column, int32_t row, float start) { starts_[row * columns_ + column] = start; }
    ShapeBox tileBox(int32_t column, int32_t row) const;

private:
    int32_t columns_;
    int32_t rows_;
    TileMotion motion_;
    float spread_;
    // [row x columns + column], 0..1.
    std::vector<float> starts_;
};

// Tiles turn over one after another in a diagonal wave from the top-left corner. Range 0..1,
// fixed point the top-left corner.
class TurningTilesShape : public TileWaveShape {
public:
    TurningTilesShape(const ShapeFrame& frame, float size);
};

// Strips size high across the frame all turn about their centre lines, like blinds opening. The
// parameter is the turn in degrees, 0..90; fixed point the middle of the top edge.
class HorizontalBlindsShape : public TileWaveShape {
public:
    HorizontalBlindsShape(const ShapeFrame& frame, float size);
};

// The same with strips size wide down the frame. Range 0..90 degrees; fixed point the middle of
// the left edge.
class VerticalBlindsShape : public TileWaveShape {
public:
    VerticalBlindsShape(const ShapeFrame& frame, float size);
};

// Tiles grow from their centres in a ripple running out from the centre of the frame. Range
// 0..1, fixed point the centre.
class ZoomingTilesShape : public TileWaveShape {
public:
    ZoomingTilesShape(const ShapeFrame& frame, float size);
};

// Tiles grow from their centres one after another along a spiral, clockwise from the top-left
// corner inwards. Range 0..1, fixed point the centre.
class SpiralTilesShape : public TileWaveShape {
public:
    SpiralTilesShape(const ShapeFrame& frame, float size);
};

} // namespace zt

#pragma once
// The values that the transitions and the grid they draw into choose for themselves, kept
// together.
#include <cstdint>

namespace zt {

// The slicer's bins lie between these and the cut positions: beyond any coordinate an effect
// produces, so that the search for a point's bin always stops on them.
constexpr float slicerLowSentinel = -1.0e30f;
constexpr float slicerHighSentinel = 1.0e30f;
// An edge shorter than this along the slicing axis is treated as perpendicular to the cut: its
// crossing copies the lower end point instead of dividing by the tiny extent.
constexpr double slicerCrossingEpsilon = 1.0e-6;
// First capacities of a bin's vertex list and run-end list; both double when full.
constexpr int32_t slicerFirstVertexCapacity = 32;
constexpr int32_t slicerFirstRunCapacity = 8;

// The level of an opaque vertex of the polygon layer and of an unshaded one of the cells.
constexpr float transitionFullLevel = 255.0f;

// The centre of the rectangle as a fraction of its size: the fold point, the origin of the
// splits from the middle and the size factor of the 3D shapes.
constexpr float centreFraction = 0.5f;
// Turns the whole-number centre parameters of the centre reveals (percent) into fractions.
constexpr float centrePercentFactor = 0.01f;
// The near and far edge as fractions of the size: where the edge wipes start.
constexpr float nearEdgeFraction = 0.0f;
constexpr float farEdgeFraction = 1.0f;

// The wipes' feather follows a quadratic ease-in/ease-out over levels 0..255: k x x^2 below the
// threshold, 255 - k x (255 - x)^2 from it on. Threshold 127.5 with k = 1 / 127.5 makes the two
// halves meet at 127.5 and runs the curve from 0 at 0 to 255 at 255.
constexpr float wipeEaseThreshold = 127.5f;
constexpr float wipeEaseFactor = 1.0f / 127.5f;
// Feather sub-bands narrower than this (pixels) merge into the next one, so a narrow feather is
// drawn in fewer, wider pieces.
constexpr float wipeMinBandWidth = 2.0f;

// The random dissolve. A cell's delay is drawn below spread x dissolveDelayScale; the time T of
// the run goes from -dissolveTimeOffset to spread x dissolveDelayScale + dissolveTimeSpan -
// dissolveTimeOffset, and a cell fades in over 255 time units from its delay on. An offset of 255
// keeps every cell hidden at the start (a delay of 0 is then T + 255); a span equal to the offset
// makes T end at or past every delay (even with the fraction a rounding step below 1), so every
// cell is opaque at the end.
constexpr float dissolveDefaultSpread = 50.0f;
constexpr float dissolveDelayScale = 10.0f;
constexpr float dissolveTimeSpan = 255.0f;
constexpr float dissolveTimeOffset = 255.0f;
// Descriptor spread values from this one on ask for the default spread.
constexpr int32_t dissolveSpreadLimit = 100;
// A document gives the cell counts: more than this per side is read as this, so that a page
// cannot ask for a table of billions of cells. A negative count is read as 0 (nothing drawn).
constexpr int32_t dissolveMaxCellCount = 1024;

} // namespace zt

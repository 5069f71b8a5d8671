#pragma once
// The values that the transitions and the grid they draw into choose for themselves, kept
// together.
#include <cstdint>
#include <numbers>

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

// The 3D effects' ease over the fraction 0..1: k x^2 below the threshold, 1 - k (1 - x)^2 from it
// on. Threshold 0.5 with k = 2 makes the halves meet at 0.5 with the same slope.
constexpr double flipEaseThreshold = 0.5;
constexpr double flipEaseFactor = 2.0;
// The fold's parameter is the fraction times this angle: its two leaves turn a quarter each.
constexpr double foldAngleScale = std::numbers::pi;
// The flip turns the page half a turn over the run; from the quarter turn on the far side faces
// the viewer, which the flip draws unmirrored.
constexpr double flipAngleScale = std::numbers::pi;
constexpr double flipQuarterTurn = std::numbers::pi / 2;
// The flipped page's brightness is |cos a| x k1 + k0: 255 flat, 100 edge-on.
constexpr double flipBrightnessScale = 155.0;
constexpr double flipBrightnessBase = 100.0;
// The strip flip slides by sin(x x this angle): all the way out at the end of each phase.
constexpr double stripFlipSlideAngleScale = std::numbers::pi / 2;
// Its tilt is given in degrees: divided by the first, times the second.
constexpr double stripFlipTiltDivisor = 180.0;
constexpr double stripFlipTiltMultiplier = std::numbers::pi;
// From this fraction of the run on the strip flip's two renders of a frame change pictures.
constexpr double stripFlipHalfRun = 0.5;
// The floor reflection mirrors the lowest quarter of the picture below it; its brightness falls
// from full at the picture's bottom edge to 0 a quarter of the placement height below.
constexpr double stripFlipReflectionStart = 0.75;
constexpr double stripFlipReflectionFade = 0.25;

// The fold's leaves turn in from behind the picture: at the start a leaf's free edge is this
// fraction shorter than its hinge, shrinking towards the fold point's height.
constexpr float foldPerspective = 0.3f;
// The tile shapes take their tile side from the size they are given, limited so that a page cannot
// ask for a tile below a few pixels or for more tiles than a frame should draw.
constexpr float shapeMinTileSide = 4.0f;
constexpr int32_t shapeMaxTilesPerSide = 64;
// Of a tile wave's run, the part over which the tiles start one after another; each tile then
// turns or grows over the rest.
constexpr float shapeTileWaveSpread = 0.5f;
// The blinds' and the doors' parameter is their turn in degrees, up to the leaves lying flat.
constexpr float shapeTurnDegrees = 90.0f;
// The doors' leaves turn in from behind the picture; their depth (the size given) is seen from
// an eye this many times the rectangle's width plus height away.
constexpr float shapeDoorEyeDistance = 1.0f;

} // namespace zt

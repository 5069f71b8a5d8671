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

// The page curl. The curl directions of the curved strip: a and b are the two senses along an
// axis, c and d the two components of a diagonal (unit length).
constexpr float curlAxisPositive = 1.0f;
constexpr float curlAxisNegative = -1.0f;
constexpr float curlDiagonalPositive = std::numbers::sqrt2_v<float> / 2;
constexpr float curlDiagonalNegative = -std::numbers::sqrt2_v<float> / 2;
// How far the sheet wraps round the roll before it leaves it along the tangent: three quarters of
// a turn for a narrow curl (the free part then stands up towards the viewer), half a turn
// otherwise (it lies back over the page). An angle beyond the limit is replaced by the maximum.
constexpr float curlNarrowMaxAngle = 3 * std::numbers::pi_v<float> / 4;
constexpr float curlWideMaxAngle = std::numbers::pi_v<float>;
constexpr float curlAngleLimit = std::numbers::pi_v<float>;
constexpr float curlFixedMaxAngle = std::numbers::pi_v<float>;
// The brightness of a band standing at a right angle to the page; a flat band has the full level.
constexpr float curlDarkLevel = 80.0f;
// Band widths in pixels where the sheet is flat (or straight past the roll), along an axis and
// along a diagonal; inside the roll the bands are the curl step wide.
constexpr float curlAxisFlatBandWidth = 64.0f;
constexpr float curlDiagonalFlatBandWidth = 50.0f;
// The curl size (the roll's radius in pixels) is raised to at least curlMinSize. The curl step is
// 8 pixels from a curl size of 100 on, else the size / 10 but at least 3.
constexpr int32_t curlMinSize = 2;
constexpr int32_t curlWideSize = 100;
constexpr int32_t curlWideStep = 8;
constexpr int32_t curlStepDivisor = 10;
constexpr int32_t curlMinStep = 3;
// The run starts with the sheet wholly rolled off beyond its start edge and ends with it flat: at
// the start the roll's axis lies g radii before the start edge, so the start edge is g radians
// round the roll, past the fold line (only the back shows). At half a turn no point of the hugging
// sheet lies more than a sixth of a radius ahead of the axis; the stiff sheet (strip option) never
// lies more than one radius ahead of it, so a third of a turn is enough there.
constexpr float curlRangeAngle = std::numbers::pi_v<float>;
constexpr float curlStiffRangeAngle = 2 * std::numbers::pi_v<float> / 3;
// A diagonal position is the x at which the curl line crosses the sheet's centre line along the
// curl direction. Measured from the start corner (x', y', p' towards the end), the curl line is
// x' + y' = 2p' + height - width, so the start corner lies g radians round the roll when
// p' = -(radius x g / h + (height - width) x k) with h = sqrt 2 and k = 1/2, and the far corner
// reaches the curl line when p' = width: the run's start and end.
constexpr float curlDiagonalRangeDivisor = std::numbers::sqrt2_v<float>;
constexpr float curlDiagonalAspectFactor = 0.5f;
// The stiff sheet's lift (the strip parameter, in radii above the roll's top) is held to 0..this;
// at this lift the sheet already leaves the roll within a millionth of a radian of a quarter turn.
constexpr float curlMaxLift = 1.0e6f;

} // namespace zt

#pragma once
// The values that the GPU rendering chooses for itself and that more than one of its parts use.
#include <cstddef>
#include <cstdint>

#include "drawing/color/color.h"

namespace zt {

// What the scene view clears behind a transition: the page's surroundings show black wherever a
// transition leaves the area uncovered.
constexpr Color backdropClearColor = makeColor(0, 0, 0, 255);

// The value every cell of a grid gets when the settings list none.
constexpr int32_t cellValueDefault = 100;

// The tile sizes of a tile pool, in the order that breaks ties between equally good ones: square,
// 2:1 and 1:2 from 512 down, then 4:1, 1:4 and the smallest square.
constexpr int32_t tileSizeClassSizes[][2] = {{512, 512}, {512, 256}, {256, 512}, {256, 256}, {256, 128},
                                             {128, 256}, {256, 64},  {64, 256},  {64, 64}};
// The pause after bringing one tile's device texture up to date.
constexpr uint32_t tileRefreshSleepMs = 1;

} // namespace zt

// The Direct3D device manager's adapter attributes, as callers name them (compared ignoring case).
namespace adapterAttributes {
constexpr const char16_t* pixelShaderVersion = u"pixelshaderversion";
constexpr const char16_t* maxTextureWidth = u"maxtexturewidth";
constexpr const char16_t* maxTextureHeight = u"maxtextureheight";
constexpr const char16_t* maxAnisotropy = u"maxanisotropy";
constexpr const char16_t* rasterCaps = u"rastercaps";
constexpr const char16_t* vendorId = u"vendorid";
constexpr const char16_t* deviceId = u"deviceid";
constexpr const char16_t* subSysId = u"subsysid";
constexpr const char16_t* revision = u"revision";
// The one text attribute: the adapter's description.
constexpr const char16_t* description = u"description";
} // namespace adapterAttributes

// The longest adapter description taken from the identifier, in characters.
constexpr int32_t adapterDescriptionMaxLength = 511;

// The log lines of the device manager: a failed Direct3D call ("<prefix><decimal> (0x<8 hex>)")
// and the rectangle a window is placed at.
constexpr const char16_t* deviceCallFailedLog = u"Direct3D call failed: result ";
constexpr const char16_t* windowPlacementLog = u"Direct3D window placement: ";

// The built-in device settings: the default presentation interval (0: Direct3D's default, 1
// immediate, 2 one vertical blank), device work of other threads posted to the main thread, and
// new window targets allowed the flip model.
constexpr uint8_t defaultVsyncMode = 0;
constexpr bool defaultPostFromOtherThreads = true;
constexpr bool defaultFlipModelAllowed = true;
// The Windows version classes on which the probe device is made, one bit per class value: every
// class, since every supported system offers the device-state check.
constexpr uint32_t defaultProbeDeviceVersionSet = 0x3FFF;

// The probe device: a 16 x 16 back buffer on a hidden focus window of that size at the origin.
constexpr int32_t probeDeviceSide = 16;

// Window targets: the log lines of set-up, loss and the window put back after full screen.
constexpr const char16_t* targetAreaLog = u"Direct3D windowed target area: ";
constexpr const char16_t* modeSwitchLog = u"Direct3D exclusive full screen: ";
constexpr const char16_t* deviceResetLog = u"Direct3D device reset for a new target";
constexpr const char16_t* setUpResultLog = u"Direct3D target set-up result class: ";
constexpr const char16_t* deviceLossLog = u"Direct3D device lost: the window's render device is freed";
constexpr const char16_t* hookMoveLog = u"Direct3D hook window moved to: ";
constexpr const char16_t* windowRestoreLog = u"Direct3D window put back at: ";
constexpr const char16_t* deviceHandOverLog = u"Direct3D device handed to the main thread for release";
// Anisotropy beyond this gains nothing the pictures show.
constexpr int32_t maxTargetAnisotropy = 4;
// The quad drawn at the start of every frame: a transparent two-triangle strip over the whole
// target in clip space, halfway into the depth range.
constexpr float quadCornerExtent = 1.0f;
constexpr float quadDepth = 0.5f;
// The substitute follows GL's pixel centres, which need no shift.
constexpr float targetPixelCentreOffset = 0.0f;
// What the hook window erases with until its first paint: the system colour COLOR_BTNFACE + 1.
constexpr uintptr_t hookEraseBrush = 16;

// Device textures: the log lines of failed creations and updates (kind, width, height).
constexpr const char16_t* textureFailedLog = u"Direct3D texture not made (kind, width, height): ";
constexpr const char16_t* textureUpdateFailedLog = u"Direct3D texture update failed (kind, width, height): ";
// The picture format of 15-bit surfaces, by name.
constexpr const char16_t* surface15BitFormatName = u"X1R5G5B5";
// The texture key registry: its buckets, and its entries before they first grow (by doubling).
constexpr uint32_t textureKeyBuckets = 512;
constexpr std::size_t textureKeyInitialEntries = 32;

namespace zt {

// The frame limiter: displays that report no refresh rate count as this many hertz, and up to
// that rate presents are this many milliseconds apart.
constexpr int32_t defaultRefreshRate = 60;
constexpr uint32_t slowDisplayFrameInterval = 15;

} // namespace zt

namespace zt {

// The render context's log lines.
constexpr const char16_t* contextRectLog = u"Render context window rectangle: ";
constexpr const char16_t* contextNoWindowLog = u"Render context: no window, no target";
constexpr const char16_t* contextDeviceStateLog = u"Render context: device not usable, no target";
constexpr const char16_t* contextNoModeLog = u"Render context: no display mode for adapter ";
// Depth the clears write.
constexpr float contextClearDepth = 1.0f;
// Render context listener events.
constexpr int32_t contextTargetReleasedEvent = 1;

} // namespace zt

namespace zt {

// Vertex batches: the render context's own batch, reserved at every frame start, draws at most
// this many triangles per call with this many coordinate sets, so a draw with three textures
// keeps the coordinates of textures 0 and 1 only (its three-texture users share one set between
// textures 1 and 2); a batch begun without a buffer gets room for the larger count.
constexpr int32_t contextBatchTriangles = 32;
constexpr int32_t contextBatchCoordinateSets = 2;
constexpr int32_t defaultBatchTriangles = 1024;
constexpr int32_t maxBatchTextures = 7;

// GPU textures: the smallest side, the reciprocal stored for a side of 0 or less (no texture
// coordinates then), the most levels an upload fills, and the base B of the eviction passes
// (pass n runs while more than B^(n-1) candidates exist, releasing the newest half still held).
constexpr int32_t minTextureSide = 32;
constexpr double emptyTextureSideReciprocal = 0.0;
constexpr int32_t maxUploadLevels = 16;
constexpr int32_t evictionBase = 2;
// Their log lines: a render-target texture attempt (kind, width, height, made), the eviction
// candidates, and each attempt after an eviction pass (from index, down to index, pass, made).
constexpr const char16_t* targetTextureLog = u"GPU texture render target (kind, width, height, made): ";
constexpr const char16_t* evictionCandidatesLog = u"GPU texture out of video memory, eviction candidates: ";
constexpr const char16_t* evictionPassLog = u"GPU texture eviction (from, down to, pass, made): ";

// The pixel-shader programs: how many entries the built-in table has, and the resource type
// their sources are embedded as (raw data).
constexpr int32_t pixelProgramCount = 19;
constexpr uint16_t pixelProgramResourceType = 10;
// The blur pass's kernel: the weights of its three pairs of taps and of its centre, pair sums of
// a Gaussian of sigma 2 texels over 13 texels (2 (k1 + k2 + k3) + k4 = 1). Each pair's offset in
// steps, as the pass's code has it, lies between two texels so that linear filtering reads both.
constexpr float blurKernel[4] = {0.297323f, 0.091848f, 0.010991f, 0.199676f};
constexpr float blurTapOffsets[3] = {1.407333f, 3.294215f, 5.201813f};
// The second field's offset in rows, which the field programs read from c2.y.
constexpr float yuvModeTwoConstant = 1.0f;

// The scene view. Offscreen effect textures start transparent, so that only what the item
// draws is blended back; every viewport it builds has no view shift.
constexpr Color contentClearColor = makeColor(0, 0, 0, 0);
constexpr double viewportExtraDefault = 0.0;
// Effects that show one picture at a time (the flips) change pictures at the middle of the run,
// where the turn shows the page edge-on.
constexpr double transitionHalfway = 0.5;
// Video quads fade out on all four edges when feathered.
constexpr uint8_t surfaceFeatherEdges = 15;
// The blur. An item's effect value v is its blur radius in half-size pixels at viewport scale 1
// (radius v / blurRadiusUnit in full-size pixels, halved for the half-size copy), so an effect
// value of blurThreshold starts the blur unblurred. A half-size radius r below 1 mixes the sharp
// picture with the half-size copy by (r - blurThreshold) / blurMixScale, reaching the copy alone
// at r = 1. From there separable pass pairs of blurKernel (a Gaussian of sigma 2 texels at step
// 1, so about blurPassRadius texels of radius) take over: up to blurPassRadius one pair at step
// 1 whose weight grows as (r - 1) / blurWeightScale from the identity at r = 1 to the whole
// kernel at r = blurPassRadius; beyond, one pair per doubling of the radius at steps 1, 2, 4...,
// the last weighted by the fraction of its doubling. Each piece meets the next at its ends.
constexpr double blurThreshold = 0.25;
constexpr double blurRadiusUnit = 0.5;
constexpr double blurPassRadius = 2.0;
constexpr double blurMixScale = 1.0 - blurThreshold;
constexpr double blurWeightScale = blurPassRadius - 1.0;
// How far a blur pass reads from a texel, in steps: the kernel's reach, which the pass grows
// the region it copies by.
constexpr int32_t blurPassReach = 7;
// The most pass pairs before the last one: their steps double up to 2^14 texels, beyond any
// texture side, so a larger radius blurs no further.
constexpr int32_t blurMaxPassPairs = 14;

// The shader cache: override sources and compiled outputs beside the program's working folder,
// and the settings document that keeps the stamps of the sources last compiled.
constexpr const char16_t* shaderSourcePrefix = u"shaders/";
constexpr const char16_t* shaderSourceSuffix = u".glsl";
constexpr const char16_t* shaderOutputPrefix = u"shaders/";
constexpr const char16_t* shaderOutputSuffix = u".compiled";
constexpr const char16_t* shaderCacheFile = u"shaders/shader-cache.txt";
constexpr const char16_t* shaderCacheSection = u"compiled shaders";
// Between a stamp's size and its last-write time.
constexpr const char16_t* shaderStampSeparator = u" @ ";
// What a failed compile's output starts with: seven characters.
constexpr const char* shaderErrorMarker = "ERROR: ";

// Offscreen layers: a texture pool's size until its owner sets one; the scratch texture that
// copies within one texture go through, and how many pieces one pair of copy calls carries; the
// white bitmap feathered quads are drawn from; how far a layer cell moves texture coordinates
// lying on the layer's left and top edges inward, in pixels, so that they sample drawn pixels.
constexpr int32_t texturePoolInitialSide = 1;
constexpr int32_t scratchTextureSide = 256;
constexpr int32_t scratchCopyPieces = 20;
constexpr int32_t bitmapTextureSide = 64;
constexpr float layerEdgeEpsilon = 1.0f / 256.0f;

} // namespace zt

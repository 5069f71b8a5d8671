/*
 * Turns decoded FFmpeg frames into pictures to show, either packed bitmaps of 24 or 32 bits per
 * pixel or the locked planes of a media surface. Bitmaps go through swscale's own buffer and are
 * then copied row by row. For a surface, the planes are locked, the frame's pixel format picks a
 * direct copy or swscale, and the planes are unlocked again whatever happened. The direct copies
 * clip to the smaller of source and target, and map full-range levels to limited range through
 * tables built at compile time. The caller's scaler slot carries one scaler from frame to frame,
 * and it is replaced when the destination format changes.
 */
#include "media/video/frame_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "media/media_texts.h"

namespace zt {

namespace {

// One entry for each value of an 8-bit sample, so a table indexed by a uint8_t needs no bounds
// check.
constexpr int32_t levelCount = 256;

// Packs one grey level into RGB565: five bits of red from bit 11, six of green from bit 5, five of
// blue at the bottom. Luma 128 gives 16 * 2048 + 32 * 32 + 16 = 33808, and 255 gives 65535, which
// is white.
constexpr std::array<uint16_t, levelCount> makeGreyTable() {
    std::array<uint16_t, levelCount> table{};
    for (int32_t i = 0; i < levelCount; ++i) {
        const auto g = static_cast<uint32_t>(i * mediaTexts::greyScale + mediaTexts::greyOffset);
        table[static_cast<std::size_t>(i)] = static_cast<uint16_t>((g / 8) * 2048 + (g / 4) * 32 + g / 8);
    }
    return table;
}
// A grey value of 256 would make the red part 32 * 2048 = 65536, which no longer fits the table's
// 16-bit entries.
static_assert(mediaTexts::greyOffset >= 0 && 255 * mediaTexts::greyScale + mediaTexts::greyOffset < 256,
              "grey values must stay within 0..255 for the RGB565 packing");
// Built from constants by the compiler: nothing to make at run time, nothing to share.
constexpr std::array<uint16_t, levelCount> greyTable = makeGreyTable();

// Full range 0..255 onto limited range: luma 16..235, chroma 16..240, rounded.
constexpr std::array<uint8_t, levelCount> makeRangeTable(int32_t span) {
    std::array<uint8_t, levelCount> table{};
    // Adding 127 before the division by 255 rounds to the nearest level. With span 219, level 0
    // becomes 16 and level 255 becomes 16 + 55972 / 255 = 235. With span 224, the neutral chroma
    // 128 becomes 16 + 28799 / 255 = 128, so colourless areas stay colourless.
    for (int32_t i = 0; i < levelCount; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<uint8_t>(16 + (i * span + 127) / 255);
    return table;
}
constexpr std::array<uint8_t, levelCount> limitedLumaTable = makeRangeTable(219);
constexpr std::array<uint8_t, levelCount> limitedChromaTable = makeRangeTable(224);

// The row number is widened before the multiplication, so the offset is computed in pointer width.
// A negative line size, which FFmpeg uses for pictures stored bottom-up, steps backwards
// correctly.
const uint8_t* rowOf(const uint8_t* plane, int32_t lineSize, int32_t y) {
    return plane + static_cast<std::ptrdiff_t>(y) * lineSize;
}

// A copy of width x height elements, clipped to the destination picture.
struct CopyArea {
    // Counted in elements, not bytes: the copies of 32-bit pixels multiply the width by four
    // themselves.
    int32_t width;
    int32_t height;
};
CopyArea overlap(const RowImage& image, int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth,
                 int32_t sourceHeight) {
    // The image's own size counts beside the target's, so a plane smaller than the target claims
    // is not overrun. Negative sizes become 0, because the width is later cast to size_t, where a
    // negative number would turn into a huge copy length.
    return {std::max(0, std::min({image.width(), targetWidth, sourceWidth})),
            std::max(0, std::min({image.height(), targetHeight, sourceHeight}))};
}

// With a map, each sample is looked up in it; a null map means the levels stay as they are and
// whole rows are copied at once. Source and destination rows are addressed separately since their
// strides may differ.
void copyBytePlane(RowImage& image, const uint8_t* plane, int32_t lineSize, CopyArea area, const uint8_t* map) {
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t* from = rowOf(plane, lineSize, y);
        uint8_t* to = image.row(y);
        if (map)
            for (int32_t x = 0; x < area.width; ++x) to[x] = map[from[x]];
        else
            std::memcpy(to, from, static_cast<std::size_t>(area.width));
    }
}

// The chroma size of a 4:2:0 picture, where an odd last column or row still has a chroma sample: 5
// gives 3, 4 gives 2.
int32_t halfUp(int32_t n) {
    return n / 2 + n % 2;
}

bool hasPlanes(const FramePlanes& source, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!source.data[i]) return false;
    return true;
}

// The luma plane of a three-plane target, its levels mapped when the source is full range.
void copyLuma(SurfacePlanes& target, const FramePlanes& source) {
    RowImage& luma = *target.planes[0];
    copyBytePlane(luma, source.data[0], source.lineSize[0],
                  overlap(luma, target.width, target.height, source.width, source.height),
                  source.fullRange ? limitedLumaTable.data() : nullptr);
}

// The luma as grey into a grey plane, which wants nothing else, or into the first of three
// planes; false when the target or the source lacks its planes.
bool copyLumaFirst(SurfacePlanes& target, const FramePlanes& source, int32_t sourcePlanes) {
    // Grey mode comes before the plane checks because it needs the source's luma alone; missing
    // chroma planes do not matter there.
    if (target.greyMode) {
        copyLumaAsGrey565(target, source);
        return true;
    }
    if (target.planeCount != 3 || !hasPlanes(source, sourcePlanes)) return false;
    copyLuma(target, source);
    return true;
}

// The target's half size is rounded down and the source's up, and the overlap takes the smaller. A
// frame 5 pixels wide has 3 chroma columns, of which a target 5 pixels wide takes 2.
CopyArea chromaArea(const SurfacePlanes& target, int32_t plane, const FramePlanes& source) {
    return overlap(*target.planes[plane], target.width / 2, target.height / 2, halfUp(source.width),
                   halfUp(source.height));
}

bool isOnePlaneOfColour(const SurfacePlanes& target) {
    return target.planeCount == 1 && !target.greyMode && target.planes[0];
}

// Only pointers and line sizes are taken over, no pixels, so the result is usable no longer than
// the frame's buffers. The range is passed in because the caller derives it from the pixel format
// as well as from the frame.
FramePlanes planesOf(const AVFrame* frame, bool fullRange) {
    FramePlanes planes;
    for (int32_t i = 0; i < 3; ++i) {
        planes.data[i] = frame->data[i];
        planes.lineSize[i] = frame->linesize[i];
    }
    planes.width = frame->width;
    planes.height = frame->height;
    planes.fullRange = fullRange;
    return planes;
}

// Describes the scaler's output as a source for the plane copies. The pointers refer to the
// scaler's current buffer, so this has to come after a successful scale.
FramePlanes planesOf(const FrameScaler& scaler) {
    FramePlanes planes;
    for (int32_t i = 0; i < 3; ++i) {
        planes.data[i] = scaler.plane(i);
        planes.lineSize[i] = scaler.stride(i);
    }
    planes.width = scaler.width();
    planes.height = scaler.height();
    return planes;
}

// The slot's scaler when it converts into the format, else a new one in its place.
FrameScaler& scalerFor(Ref<FrameScaler>& slot, int32_t destinationFormat) {
    // The returned reference belongs to the scaler held in the slot and must not be used once the
    // slot has been given another one.
    if (!slot || slot->destinationFormat() != destinationFormat)
        slot = FrameScaler::create(destinationFormat, mediaTexts::scaleFlags);
    return *slot;
}

bool frameToBitmap(RowImage* image, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& slot,
                   int32_t bytesPerPixel, int32_t destinationFormat) {
    // The value -1 is FFmpeg's AV_PIX_FMT_NONE. The image's pixel size must match the destination
    // format, or the row copies below would have the wrong length.
    if (!image || image->bytesPerPixel() != bytesPerPixel || !frame || pixelFormat == -1) return false;
    FrameScaler& scaler = scalerFor(slot, destinationFormat);
    const int32_t width = image->width();
    const int32_t height = image->height();
    // Always through the scaler's buffer: swscale writes past the end of the last row, and a
    // picture of the frame's size has no row after its last to take that.
    if (!scaler.allocate(width, height) || !scaler.scale(frame, pixelFormat)) return false;
    // Only the pixels of a row are copied, without padding: 101 pixels at 3 bytes are 303 bytes,
    // however far apart the rows lie in either buffer.
    const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image->row(y), rowOf(scaler.plane(0), scaler.stride(0), y), rowBytes);
    return true;
}

// The kind of plane i of the target: Y, U and V, or the one 16- or 32-bit plane.
PlaneKind planeKind(const SurfacePlanes& target, int32_t i) {
    if (target.planeCount == 1) return target.greyMode ? PlaneKind::grey565 : PlaneKind::bgra32;
    // The cast relies on PlaneKind numbering Y, U and V as 0, 1 and 2.
    return static_cast<PlaneKind>(i);
}

// Fills in the target's layout and locks its planes. If a lock fails, the planes locked before it
// stay in the target, and the caller must still pass it to unlockSurfacePlanes to have them
// released.
bool lockSurfacePlanes(MediaSurface& surface, SurfacePlanes& target) {
    target.width = surface.width();
    target.height = surface.height();
    target.planeCount = surface.rgb32() || surface.greyFallback() ? 1 : 3;
    // A 32-bit surface takes precedence over the grey fallback. This has to be set before the
    // loop, since planeKind reads it to choose which plane to lock.
    target.greyMode = target.planeCount == 1 && !surface.rgb32();
    for (int32_t i = 0; i < target.planeCount; ++i)
        if (!(target.planes[i] = surface.lockPlane(planeKind(target, i)))) return false;
    return true;
}

bool unlockSurfacePlanes(MediaSurface& surface, SurfacePlanes& target) {
    bool unlocked = true;
    for (int32_t i = 0; i < target.planeCount; ++i) {
        // After a lock that failed part of the way, the remaining entries are null and have
        // nothing to unlock.
        if (!target.planes[i]) continue;
        // The unlock call stands left of the && so that it runs for every locked plane, even after
        // an earlier one has failed.
        unlocked = surface.unlockPlane(planeKind(target, i), target.planes[i].get()) && unlocked;
        target.planes[i].reset();
    }
    return unlocked;
}

// Every plane image with room for what swscale writes: the chroma rows of an odd size are one
// longer than the surface's chroma planes need.
bool scalerCanWriteInPlace(const SurfacePlanes& target) {
    if (target.planeCount != 3) return false;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t width = i == 0 ? target.width : halfUp(target.width);
        const int32_t height = i == 0 ? target.height : halfUp(target.height);
        if (!FrameScaler::canWriteInto(*target.planes[i], width, height, 1)) return false;
    }
    return true;
}

// Scales to the target's size in YUV420P. When the planes have enough room, swscale writes
// straight into them and a copy is saved; otherwise, and for a grey target, which has one plane,
// it writes into its own buffer and copyYuv420Planes clips or greys the result.
bool scaleIntoPlanes(SurfacePlanes& target, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& slot) {
    FrameScaler& scaler = scalerFor(slot, AV_PIX_FMT_YUV420P);
    if (scalerCanWriteInPlace(target)) {
        scaler.setSize(target.width, target.height);
        // These pointers are good only while the planes are locked, so they are set again for each
        // frame written in place.
        for (int32_t i = 0; i < 3; ++i) scaler.setPlane(i, target.planes[i]->row(0), target.planes[i]->rowStride());
        return scaler.scale(frame, pixelFormat);
    }
    if (!scaler.allocate(target.width, target.height) || !scaler.scale(frame, pixelFormat)) return false;
    return copyYuv420Planes(target, planesOf(scaler));
}

// Picks the cheapest way for the pixel format. BGRA and RGBA are copied only into a single colour
// plane and give false for other targets; the common 4:2:0 layouts are copied plane by plane, and
// the rest goes through swscale.
bool convertIntoPlanes(SurfacePlanes& target, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& slot) {
    const bool markedFullRange = frame->color_range == AVCOL_RANGE_JPEG;
    switch (pixelFormat) {
    case AV_PIX_FMT_BGRA:
        return copyBgraRows(target, planesOf(frame, false));
    case AV_PIX_FMT_RGBA:
        return copyRgbaAsBgra(target, planesOf(frame, false));
    default:
        break;
    }
    // A single colour plane takes nothing but RGBA and BGRA.
    if (isOnePlaneOfColour(target)) return false;
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
        return copyYuv420Planes(target, planesOf(frame, markedFullRange));
    case AV_PIX_FMT_YUVJ420P:
        // YUVJ420P is full range by definition, so the frame's own range mark is not consulted.
        return copyYuv420Planes(target, planesOf(frame, true));
    case AV_PIX_FMT_NV12:
        return copyNv12Planes(target, planesOf(frame, markedFullRange));
    default:
        return scaleIntoPlanes(target, frame, pixelFormat, slot);
    }
}

} // namespace

bool frameToBitmap24(RowImage* image, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& scaler) {
    return frameToBitmap(image, frame, pixelFormat, scaler, 3, AV_PIX_FMT_BGR24);
}

bool frameToBitmap32(RowImage* image, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& scaler) {
    return frameToBitmap(image, frame, pixelFormat, scaler, 4, AV_PIX_FMT_BGRA);
}

bool frameToImagePlanes(MediaSurface* surface, const AVFrame* frame, int32_t pixelFormat, Ref<FrameScaler>& scaler) {
    if (pixelFormat == -1 || !frame || !surface) return false;
    SurfacePlanes target;
    const bool locked = lockSurfacePlanes(*surface, target);
    const bool converted = locked && convertIntoPlanes(target, frame, pixelFormat, scaler);
    // Unlocking comes first in the expression so that it happens even when locking or converting
    // failed. The frame counts as shown only if both the conversion and the unlocking succeeded.
    return unlockSurfacePlanes(*surface, target) && converted;
}

bool copyYuv420Planes(SurfacePlanes& target, const FramePlanes& source) {
    if (!copyLumaFirst(target, source, 3)) return false;
    // In grey mode the picture is complete after the luma, and the target has no chroma planes to
    // write to.
    if (target.greyMode) return true;
    const uint8_t* map = source.fullRange ? limitedChromaTable.data() : nullptr;
    for (int32_t i = 1; i < 3; ++i)
        copyBytePlane(*target.planes[i], source.data[i], source.lineSize[i], chromaArea(target, i, source), map);
    return true;
}

bool copyNv12Planes(SurfacePlanes& target, const FramePlanes& source) {
    if (!copyLumaFirst(target, source, 2)) return false;
    if (target.greyMode) return true;
    const uint8_t* map = source.fullRange ? limitedChromaTable.data() : nullptr;
    const CopyArea area = chromaArea(target, 1, source);
    const CopyArea other = chromaArea(target, 2, source);
    // One loop writes U and V together, so it may only go as far as the smaller of the two planes
    // allows.
    const CopyArea both{std::min(area.width, other.width), std::min(area.height, other.height)};
    for (int32_t y = 0; y < both.height; ++y) {
        const uint8_t* from = rowOf(source.data[1], source.lineSize[1], y);
        uint8_t* u = target.planes[1]->row(y);
        uint8_t* v = target.planes[2]->row(y);
        // NV12 keeps chroma as interleaved pairs in its second plane: column 3 takes U from byte 6
        // and V from byte 7.
        for (int32_t x = 0; x < both.width; ++x) {
            u[x] = map ? map[from[2 * x]] : from[2 * x];
            v[x] = map ? map[from[2 * x + 1]] : from[2 * x + 1];
        }
    }
    return true;
}

bool copyBgraRows(SurfacePlanes& target, const FramePlanes& source) {
    if (!isOnePlaneOfColour(target) || !hasPlanes(source, 1)) return false;
    RowImage& image = *target.planes[0];
    const CopyArea area = overlap(image, target.width, target.height, source.width, source.height);
    for (int32_t y = 0; y < area.height; ++y)
        std::memcpy(image.row(y), rowOf(source.data[0], source.lineSize[0], y),
                    static_cast<std::size_t>(area.width) * 4);
    return true;
}

bool copyRgbaAsBgra(SurfacePlanes& target, const FramePlanes& source) {
    if (!isOnePlaneOfColour(target) || !hasPlanes(source, 1)) return false;
    RowImage& image = *target.planes[0];
    const CopyArea area = overlap(image, target.width, target.height, source.width, source.height);
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t* from = rowOf(source.data[0], source.lineSize[0], y);
        uint8_t* to = image.row(y);
        // Here x counts bytes, four per pixel. Red and blue change places while green and alpha
        // stay: the bytes 10, 20, 30, 40 become 30, 20, 10, 40.
        for (int32_t x = 0; x < 4 * area.width; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = from[x + 3];
        }
    }
    return true;
}

// Writes the luma as 16-bit grey without looking at the source's range, so full-range levels are
// not mapped here. If the target's plane or the source's luma is missing, nothing is written.
void copyLumaAsGrey565(SurfacePlanes& target, const FramePlanes& source) {
    if (!target.planes[0] || !hasPlanes(source, 1)) return;
    RowImage& image = *target.planes[0];
    const CopyArea area = overlap(image, target.width, target.height, source.width, source.height);
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t* from = rowOf(source.data[0], source.lineSize[0], y);
        uint16_t* to = image.row16(y);
        for (int32_t x = 0; x < area.width; ++x) to[x] = greyTable[from[x]];
    }
}

// Gives single values from the same table that the grey copy uses, so both agree: luma 128 gives
// 33808.
uint16_t greyValue565(uint8_t luma) {
    return greyTable[luma];
}

// The luma mapping of the plane copies for one sample: 0 gives 16, 128 gives 126 and 255 gives
// 235.
uint8_t limitedLuma(uint8_t fullRangeLuma) {
    return limitedLumaTable[fullRangeLuma];
}

// The chroma mapping differs from luma in its upper end: 255 gives 240.
uint8_t limitedChroma(uint8_t fullRangeChroma) {
    return limitedChromaTable[fullRangeChroma];
}

// FFmpeg numbers the big- and little-endian variants of a format separately, so both have to be
// listed. A format not in the list, AV_PIX_FMT_NONE included, counts as having no alpha.
bool pixelFormatHasAlpha(int32_t pixelFormat) {
    switch (pixelFormat) {
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_YUVA420P:
    case AV_PIX_FMT_YUVA422P:
    case AV_PIX_FMT_YUVA444P:
    case AV_PIX_FMT_YUVA420P9BE:
    case AV_PIX_FMT_YUVA420P9LE:
    case AV_PIX_FMT_YUVA422P9BE:
    case AV_PIX_FMT_YUVA422P9LE:
    case AV_PIX_FMT_YUVA444P9BE:
    case AV_PIX_FMT_YUVA444P9LE:
    case AV_PIX_FMT_YUVA420P10BE:
    case AV_PIX_FMT_YUVA420P10LE:
    case AV_PIX_FMT_YUVA422P10BE:
    case AV_PIX_FMT_YUVA422P10LE:
    case AV_PIX_FMT_YUVA444P10BE:
    case AV_PIX_FMT_YUVA444P10LE:
    case AV_PIX_FMT_YUVA420P16BE:
    case AV_PIX_FMT_YUVA420P16LE:
    case AV_PIX_FMT_YUVA422P16BE:
    case AV_PIX_FMT_YUVA422P16LE:
    case AV_PIX_FMT_YUVA444P16BE:
    case AV_PIX_FMT_YUVA444P16LE:
    case AV_PIX_FMT_RGBA64BE:
    case AV_PIX_FMT_RGBA64LE:
    case AV_PIX_FMT_BGRA64BE:
    case AV_PIX_FMT_BGRA64LE:
    case AV_PIX_FMT_GBRAP:
    case AV_PIX_FMT_GBRAP16BE:
    case AV_PIX_FMT_GBRAP16LE:
        return true;
    default:
        return false;
    }
}

} // namespace zt

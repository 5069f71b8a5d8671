/*
 * Binds the Little CMS functions into one shared table and uses them to convert rectangles of
 * pixels between ICC profiles. Callers of createColorTransform arrive here through
 * colorTransformHook, which startColorEngineModule sets; the transform they get converts a whole
 * picture in place by way of transformImageRect. That function opens both profiles, builds a
 * transform, runs it row by row and closes what it opened, or copies the pixels when it has no
 * transform. The table is made, replaced and freed under engineLock, so the mutex has to exist
 * before the first conversion.
 */
#include "imaging/color/color_management.h"

#include "imaging/color/color_engine_table.h"

#include <cstring>

#include "foundation/core/assert.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/row_image.h"

namespace zt {

namespace {

// Holds the reference that new created. colorManagementTable hands out the bare pointer without
// adding one, so callers must not keep it across a reset or a module stop.
ColorManagementTable* engineTable = nullptr;
GlobalMutex engineLock = 0;

ColorManagementTable* makeEngineTable() {
    auto* table = new ColorManagementTable;
    table->cmsGetColorSpace = ::cmsGetColorSpace;
    table->cmsGetDeviceClass = ::cmsGetDeviceClass;
    table->cmsGetProfileInfo = ::cmsGetProfileInfo;
    table->cmsCloseProfile = ::cmsCloseProfile;
    table->cmsOpenProfileFromMem = ::cmsOpenProfileFromMem;
    table->cmsSetAdaptationState = ::cmsSetAdaptationState;
    table->cmsCreateTransform = ::cmsCreateTransform;
    table->cmsDoTransform = ::cmsDoTransform;
    table->cmsDeleteTransform = ::cmsDeleteTransform;
    return table;
}

class EngineColorTransform : public ColorTransform {
public:
    using ColorTransform::ColorTransform;
    // Source and destination are the same rectangle of the same picture, so without a transform
    // copyRows returns at once and the pixels stay as they were.
    bool apply(Image* image) override {
        return transformImageRect(image, image, {0, 0, image->width(), image->height()}, 0, 0, destination->bytes.get(),
                                  source->bytes.get(), 0);
    }
};

// Copies the clipped rectangle unconverted; overlapping rows of one picture are taken in the
// order that reads each row before it is overwritten.
void copyRows(RowImage& dest, RowImage& source, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    if (&dest == &source && x == sx && y == sy) return;
    const std::size_t pixelBytes = dest.bytesPerPixel();
    // Moving rows 3 to 6 down to rows 5 to 8 from the top would overwrite row 5 before it was
    // read; from the bottom, row 6 goes to 8 first and row 5 to 7 next. Overlap within one row is
    // left to memmove.
    const bool bottomFirst = &dest == &source && y > sy;
    for (int32_t k = 0; k < h; ++k) {
        const int32_t i = bottomFirst ? h - 1 - k : k;
        std::memmove(dest.row(y + i) + x * pixelBytes, source.row(sy + i) + sx * pixelBytes, w * pixelBytes);
    }
}

} // namespace

ColorManagementTable* colorManagementTable(bool reset) {
    GlobalMutexGuard guard(engineLock);
    if (reset && engineTable && engineTable->available()) RefCountedObject::free(std::exchange(engineTable, nullptr));
    if (!engineTable) engineTable = makeEngineTable();
    return engineTable;
}

// A quality outside 1 to 3 adds no precalculation flag; EngineColorTransform passes 0 and so gets
// the library's default.
uint32_t colorTransformFlags(bool blackPointCompensation, int quality, bool nullTransform) {
    uint32_t flags = 0;
    if (blackPointCompensation) flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (nullTransform) flags |= cmsFLAGS_NULLTRANSFORM;
    if (quality == 1) flags |= cmsFLAGS_NOOPTIMIZE;
    if (quality == 2) flags |= cmsFLAGS_HIGHRESPRECALC;
    if (quality == 3) flags |= cmsFLAGS_LOWRESPRECALC;
    return flags;
}

// A false answer covers two outcomes: input refused with dest untouched, or pixels copied without
// conversion. The result alone does not tell them apart.
bool transformImageRect(Image* dest, Image* source, const Rect& destRect, int32_t sourceX, int32_t sourceY,
                        const Bytes* destProfileBytes, const Bytes* sourceProfileBytes, int quality) {
    ColorManagementTable* cms = colorManagementTable();
    if (!cms->available() || !dest || !source || dest->format() != source->format()) return false;
    const int32_t bits = dest->format()->bitsPerPixel();
    if (bits != 24 && bits != 32) return false;
    auto* destRows = dynamic_cast<RowImage*>(dest);
    auto* sourceRows = dynamic_cast<RowImage*>(source);
    if (!destRows || !sourceRows) return false;
    int32_t x = destRect.left, y = destRect.top, w = destRect.width(), h = destRect.height();
    int32_t sx = sourceX, sy = sourceY;
    // The row loops below index with these six values and check no bounds themselves, so clipping
    // has to come first.
    if (!clipCopyRects(x, y, w, h, sx, sy, dest->size(), source->size())) return false;
    cms->cmsSetAdaptationState(colorTexts::adaptationState);
    cmsHPROFILE sourceProfile = nullptr, destProfile = nullptr;
    cmsHTRANSFORM transform = nullptr;
    if (destProfileBytes && sourceProfileBytes && !destProfileBytes->empty() && !sourceProfileBytes->empty()) {
        sourceProfile = cms->cmsOpenProfileFromMem(sourceProfileBytes->data(), uint32_t(sourceProfileBytes->size()));
        destProfile = cms->cmsOpenProfileFromMem(destProfileBytes->data(), uint32_t(destProfileBytes->size()));
        if (sourceProfile && destProfile) {
            // Without the copy flag a transform between two pictures leaves the alpha behind.
            const bool alpha = bits == 32;
            const uint32_t type = alpha ? TYPE_BGRA_8 : TYPE_BGR_8;
            const uint32_t flags = colorTransformFlags(false, quality, false) | (alpha ? cmsFLAGS_COPY_ALPHA : 0);
            transform = cms->cmsCreateTransform(sourceProfile, type, destProfile, type, INTENT_PERCEPTUAL, flags);
        }
    }
    const std::size_t pixelBytes = bits / 8;
    if (transform) {
        // The width is passed in pixels but the row offsets are in bytes: x = 10 in a 32-bit
        // picture starts 40 bytes into the row.
        for (int32_t i = 0; i < h; ++i)
            cms->cmsDoTransform(transform, sourceRows->row(sy + i) + sx * pixelBytes,
                                destRows->row(y + i) + x * pixelBytes, uint32_t(w));
        cms->cmsDeleteTransform(transform);
    } else {
        copyRows(*destRows, *sourceRows, x, y, w, h, sx, sy);
    }
    // One profile may have opened while the other failed, so the two handles are tested
    // separately.
    if (sourceProfile) cms->cmsCloseProfile(sourceProfile);
    if (destProfile) cms->cmsCloseProfile(destProfile);
    return transform != nullptr;
}

Ref<ColorTransform> createEngineColorTransform(ColorProfile* source, ColorProfile* destination) {
    ZT_ASSERT(source && destination, "createEngineColorTransform: both profiles are needed");
    return Ref<ColorTransform>::adopt(new EngineColorTransform(source, destination));
}

void startColorEngineModule() {
    createGlobalMutex(engineLock);
    colorTransformHook = createEngineColorTransform;
}

void stopColorEngineModule() {
    // With the hook cleared first, later createColorTransform calls get null instead of a
    // transform that needs the table freed below.
    colorTransformHook = nullptr;
    {
        GlobalMutexGuard guard(engineLock);
        RefCountedObject::free(std::exchange(engineTable, nullptr));
    }
    // The mutex registry closes the handle at shutdown.
    engineLock = 0;
}

} // namespace zt

#pragma once
// The colour engine over Little CMS 2: its entry-point table, picture transforms row by row and
// the transform hook it installs.
#include <cstdint>

#include <lcms2.h>

#include "foundation/ref.h"
#include "foundation/types.h"
#include "imaging/color_profile.h"
#include "imaging/image.h"

namespace zt {

// The engine's entry points, one process-wide instance made on first use.
class ColorManagementTable : public RefCountedObject {
public:
    decltype(&::cmsGetColorSpace) cmsGetColorSpace = nullptr;
    decltype(&::cmsGetDeviceClass) cmsGetDeviceClass = nullptr;
    decltype(&::cmsGetProfileInfo) cmsGetProfileInfo = nullptr;
    decltype(&::cmsCloseProfile) cmsCloseProfile = nullptr;
    decltype(&::cmsOpenProfileFromMem) cmsOpenProfileFromMem = nullptr;
    decltype(&::cmsSetAdaptationState) cmsSetAdaptationState = nullptr;
    decltype(&::cmsCreateTransform) cmsCreateTransform = nullptr;
    decltype(&::cmsDoTransform) cmsDoTransform = nullptr;
    decltype(&::cmsDeleteTransform) cmsDeleteTransform = nullptr;

    bool available() const { return cmsGetColorSpace != nullptr; }
};

// The instance, made under its own lock when absent; reset makes an available one anew.
ColorManagementTable* colorManagementTable(bool reset = false);

// Little CMS's no-optimisation (quality 1), high-resolution (2) and low-resolution (3)
// precalculation, black-point compensation and null-transform flags.
uint32_t colorTransformFlags(bool blackPointCompensation, int quality, bool nullTransform);

// Converts destRect of dest from source (sourceX, sourceY on its top-left) between the two
// profiles. Both pictures must be row images of one 24- or 32-bit format. Without a transform
// the pixels are copied unconverted and the answer is false.
bool transformImageRect(Image* dest, Image* source, const Rect& destRect, int32_t sourceX, int32_t sourceY,
                        const Bytes* destProfileBytes, const Bytes* sourceProfileBytes, int quality);

// The engine's colorTransformHook.
Ref<ColorTransform> createEngineColorTransform(ColorProfile* source, ColorProfile* destination);

void startColorEngineModule();
void stopColorEngineModule();

} // namespace zt

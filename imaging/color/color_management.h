#pragma once
// The colour engine over Little CMS 2: picture transforms row by row and the transform hook it
// installs. Little CMS's own header stays out of this one (it defines TRUE and FALSE).
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "imaging/color/color_profile.h"
#include "imaging/pictures/image.h"

namespace zt {

// The engine's entry points (imaging/color_engine_table.h), one process-wide instance.
class ColorManagementTable;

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

#pragma once
// The colour engine's entry points, bound to the Little CMS 2 functions of the same names.
#include <lcms2.h>

#include "foundation/core/ref_counted_object.h"

namespace zt {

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

} // namespace zt

#pragma once
// GL sampler objects for the sampler states of a stage: address modes, filters, anisotropy and
// level-of-detail bias. One object per distinct set of states, kept for the device's life.
#include <map>

#include "host/d3d9/gl/gl_objects.h"

namespace host::d3d9 {

class GlSamplers {
public:
    // The anisotropy GL allows; 1 without anisotropic filtering.
    explicit GlSamplers(float maxAnisotropy)
        : maxAnisotropy_(maxAnisotropy) {}
    GLuint sampler(const std::array<DWORD, samplerStateSlots>& states);
    // On the device's thread with its context current.
    void release();

private:
    const float maxAnisotropy_;
    std::map<std::array<DWORD, samplerStateSlots>, GLuint> samplers_;
};

} // namespace host::d3d9

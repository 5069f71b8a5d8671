/*
 * Translates Direct3D sampler states into GL sampler objects and caches each under the full array
 * of states. The first request for an array creates and configures an object; later ones return
 * the same name. Callers share these names, so they must not change or delete them; release()
 * deletes them together.
 */
#include "host/d3d9/gl/shading/gl_samplers.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace host::d3d9 {

namespace {

GLint addressMode(DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// Anisotropic filtering is linear filtering with more taps.
bool linear(DWORD filter) {
    return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
}

GLint minification(DWORD filter, DWORD mipFilter) {
    // Without a mip filter GL reads only the base level, so the texture needs no further levels to
    // be complete.
    if (mipFilter == D3DTEXF_NONE) return linear(filter) ? GL_LINEAR : GL_NEAREST;
    return linear(filter) ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

} // namespace

GLuint GlSamplers::sampler(const std::array<DWORD, samplerStateSlots>& s) {
    // The whole array is compared, so two arrays that differ only in a state not used below still
    // get separate objects.
    if (auto it = samplers_.find(s); it != samplers_.end()) return it->second;
    GLuint name = 0;
    glGenSamplers(1, &name);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, addressMode(s[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, addressMode(s[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, addressMode(s[D3DSAMP_ADDRESSW]));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, linear(s[D3DSAMP_MAGFILTER]) ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, minification(s[D3DSAMP_MINFILTER], s[D3DSAMP_MIPFILTER]));
    // The state holds any bits; those of no number give no bias.
    const float bias = std::bit_cast<float>(s[D3DSAMP_MIPMAPLODBIAS]);
    // The DWORD carries a float's bits: 0x3F000000 is a bias of 0.5 and 0xBF800000 is -1.0.
    // Infinities and NaN become 0.
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? bias : 0.0f);
    // A limit of 1 means there is no anisotropic filtering, and GL would reject the parameter as
    // an unknown name.
    if (maxAnisotropy_ > 1 &&
        (s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC)) {
        // With a limit of 8, a request for 16 gives 8 and a request for 0 gives 1, since GL takes
        // no value below 1.
        float wanted = static_cast<float>(std::max<DWORD>(s[D3DSAMP_MAXANISOTROPY], 1));
        glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(wanted, maxAnisotropy_));
    }
    samplers_.emplace(s, name);
    return name;
}

void GlSamplers::release() {
    for (auto& [states, name] : samplers_) glDeleteSamplers(1, &name);
    samplers_.clear();
}

} // namespace host::d3d9

#pragma once
// How each format of this layer lives in GL. Every level is stored top row first, as the front
// keeps it, so bytes go up and come back without turning rows over.
#include <epoxy/gl.h>

#include "host/d3d9/types.h"

namespace host::d3d9 {

struct GlFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
    // What sampling gives for red, green, blue and alpha.
    GLint swizzle[4];
};

// The GL form of one of this layer's formats; null for any other.
const GlFormat* glFormatOf(D3DFORMAT format);

} // namespace host::d3d9

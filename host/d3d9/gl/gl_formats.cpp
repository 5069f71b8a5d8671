#include "host/d3d9/gl/gl_formats.h"

namespace host::d3d9 {

namespace {

struct Entry {
    D3DFORMAT format;
    GlFormat gl;
};

// A8R8G8B8 bytes are blue, green, red, alpha in memory; X8R8G8B8 samples alpha 1; L8 samples as
// grey; R5G6B5 packs red in the top bits as GL's 5-6-5 does; A16B16G16R16 is red first.
constexpr Entry formats[] = {
    {D3DFMT_A8R8G8B8, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}},
    {D3DFMT_X8R8G8B8, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}}},
    {D3DFMT_L8, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}}},
    {D3DFMT_R5G6B5, {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}}},
    {D3DFMT_A16B16G16R16, {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}},
};

} // namespace

const GlFormat* glFormatOf(D3DFORMAT format) {
    for (const Entry& e : formats)
        if (e.format == format) return &e.gl;
    return nullptr;
}

} // namespace host::d3d9

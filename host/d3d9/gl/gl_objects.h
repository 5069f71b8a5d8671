#pragma once
// The GL objects a device hangs on the front's stores (Store::backendData). A store ends on
// whichever thread lets go of it last, and GL may be called only on the device's thread: so the
// records give their names to the device's garbage, which the device deletes on its own thread.
#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "host/d3d9/backend.h"

namespace host::d3d9 {

class GlGarbage {
public:
    enum class Kind { texture, framebuffer, buffer, shader, program };
    // Any thread; names of 0 are left out.
    void drop(Kind kind, GLuint name);
    // On the device's thread with its context current.
    void collect();
    // The context is going and takes every name with it: later drops are forgotten.
    void close();

private:
    std::mutex lock_;
    bool open_ = true;
    std::vector<std::pair<Kind, GLuint>> names_;
};

// A texture: one for every level of a front texture, one of its own for a surface or back buffer.
struct GlTexture {
    GlTexture(std::shared_ptr<GlGarbage> garbage, GLenum target, UINT levels);
    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    const std::shared_ptr<GlGarbage> garbage;
    const GLenum target;
    const UINT levels;
    GLuint name = 0;
};

// One level of pixels in GL.
class GlPixels : public BackendData {
public:
    GlPixels(std::shared_ptr<GlTexture> texture, UINT level);
    ~GlPixels() override;

    const std::shared_ptr<GlTexture> texture;
    const UINT level;
    // The store's version that the texture holds; 0 before the first upload.
    uint64_t uploaded = 0;
    // The backend wrote the texture since the bytes were last read back.
    bool gpuNewer = false;
    // Made when the level is first drawn into, copied or read.
    GLuint framebuffer = 0;
};

class GlBuffer : public BackendData {
public:
    explicit GlBuffer(std::shared_ptr<GlGarbage> garbage);
    ~GlBuffer() override;

    const std::shared_ptr<GlGarbage> garbage;
    GLuint name = 0;
    uint64_t uploaded = 0;
};

// A linked program and the places of the uniforms a draw sets.
struct GlProgram {
    GLuint name = 0;
    GLint transform = -1;
    GLint flatShading = -1;
    // c0..c7 of pixel shaders.
    std::array<GLint, 8> constants{-1, -1, -1, -1, -1, -1, -1, -1};
};

// A pixel shader's compiled code and its programs, one with each of the two vertex stages.
class GlPixelShader : public BackendData {
public:
    explicit GlPixelShader(std::shared_ptr<GlGarbage> garbage);
    ~GlPixelShader() override;

    const std::shared_ptr<GlGarbage> garbage;
    GLuint shader = 0;
    // By lighting off and on.
    std::array<GlProgram, 2> programs{};
};

} // namespace host::d3d9

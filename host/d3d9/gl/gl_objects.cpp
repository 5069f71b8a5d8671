/*
 * Carries GL names from dying records to the thread that may delete them. Destructors only queue
 * their names through drop; collect later empties the queue and makes the GL calls. Each record
 * shares ownership of the queue, directly or through its texture, so it is still there when the
 * record ends.
 */
#include "host/d3d9/gl/gl_objects.h"

namespace host::d3d9 {

void GlGarbage::drop(Kind kind, GLuint name) {
    if (!name) return;
    std::lock_guard guard(lock_);
    if (open_) names_.emplace_back(kind, name);
}

void GlGarbage::collect() {
    std::vector<std::pair<Kind, GLuint>> names;
    {
        std::lock_guard guard(lock_);
        // Taking the whole list under the lock keeps the GL calls outside it, so threads dropping
        // names need not wait for them.
        names.swap(names_);
    }
    for (auto [kind, name] : names) {
        switch (kind) {
        case Kind::texture:
            glDeleteTextures(1, &name);
            break;
        case Kind::framebuffer:
            glDeleteFramebuffers(1, &name);
            break;
        case Kind::buffer:
            glDeleteBuffers(1, &name);
            break;
        case Kind::shader:
            glDeleteShader(name);
            break;
        case Kind::program:
            glDeleteProgram(name);
            break;
        }
    }
}

void GlGarbage::close() {
    std::lock_guard guard(lock_);
    open_ = false;
    // Names still queued are forgotten without a GL call, so close must come after the last
    // collect.
    names_.clear();
}

GlTexture::GlTexture(std::shared_ptr<GlGarbage> g, GLenum t, UINT l)
    : garbage(std::move(g))
    , target(t)
    , levels(l) {}

GlTexture::~GlTexture() {
    garbage->drop(GlGarbage::Kind::texture, name);
}

GlPixels::GlPixels(std::shared_ptr<GlTexture> t, UINT l)
    : texture(std::move(t))
    , level(l) {}

GlPixels::~GlPixels() {
    texture->garbage->drop(GlGarbage::Kind::framebuffer, framebuffer);
}

GlBuffer::GlBuffer(std::shared_ptr<GlGarbage> g)
    : garbage(std::move(g)) {}

GlBuffer::~GlBuffer() {
    garbage->drop(GlGarbage::Kind::buffer, name);
}

GlPixelShader::GlPixelShader(std::shared_ptr<GlGarbage> g)
    : garbage(std::move(g)) {}

GlPixelShader::~GlPixelShader() {
    for (const GlProgram& program : programs) garbage->drop(GlGarbage::Kind::program, program.name);
    garbage->drop(GlGarbage::Kind::shader, shader);
}

} // namespace host::d3d9

// The device's drawing on GL: clears, copies between levels and draws.
#include "host/d3d9/d3d9_constants.h"
#include "host/d3d9/gl/gl_device.h"
#include "host/d3d9/gl/shading/fixed_function.h"

namespace host::d3d9 {

namespace {

GLenum blendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    // D3DBLEND_ONE has no case of its own and lands here.
    default:
        return GL_ONE;
    }
}

GLenum blendOp(DWORD op) {
    // With GL_MAX the blend factors play no part: GL takes the larger of source and destination as
    // they are.
    return op == D3DBLENDOP_MAX ? GL_MAX : GL_FUNC_ADD;
}

GLenum primitive(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    // Triangle lists, which have no case of their own, come here.
    default:
        return GL_TRIANGLES;
    }
}

bool keepsAlpha(D3DFORMAT format) {
    // In the other formats sampling reads alpha as one, whatever the bytes hold.
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A16B16G16R16;
}

const void* byteOffset(UINT offset) {
    // With a buffer bound, glVertexAttribPointer reads its pointer argument as a byte offset into
    // that buffer, so the number is widened to pointer size and passed as one.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}

} // namespace

HRESULT GlDevice::clear(PixelStore& target, const std::vector<RECT>& rects, D3DCOLOR color) {
    if (!enter()) return refuseElsewhere("Clear");
    GLuint name = framebuffer(target);
    if (!name) return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // D3DCOLOR holds alpha in the top byte, then red, green and blue: 0x80FF0000 gives red 1,
    // green and blue 0 and alpha 128/255.
    glClearColor((color >> 16 & 0xFF) / 255.0f, (color >> 8 & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 (color >> 24) / 255.0f);
    // Rows are stored top row first, so a rectangle's top is its first row here too.
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but keeps to the scissor box, so each rectangle is one clear:
    // left 10, top 20, right 110, bottom 70 becomes a box at 10, 20 of 100 by 50. An empty list
    // clears nothing, so a full clear needs a rectangle of the whole level.
    for (const RECT& r : rects) {
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    // The cast relies on framebuffer having succeeded above, which leaves a GlPixels on the store.
    // The flag marks the store's bytes as behind the texture.
    static_cast<GlPixels&>(*target.backendData).gpuNewer = true;
    return finish("Clear");
}

HRESULT GlDevice::stretchRect(PixelStore& source, const RECT& sourceRect, PixelStore& dest, const RECT& destRect,
                              D3DTEXTUREFILTERTYPE filter) {
    if (!enter()) return refuseElsewhere("StretchRect");
    // A copy takes red for grey and grey for red: drivers refuse luminance conversions, and so does this one.
    if ((source.format == D3DFMT_L8) != (dest.format == D3DFMT_L8)) return D3DERR_INVALIDCALL;
    GLuint from = framebuffer(source);
    GLuint to = framebuffer(dest);
    if (!from || !to) return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The scissor test would also cut a blit, so it must be off here.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, destRect.left, destRect.top,
                      destRect.right, destRect.bottom, GL_COLOR_BUFFER_BIT,
                      filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // An X8R8G8B8 level holds any alpha byte; copied into alpha that counts, it reads as opaque.
    if (source.format == D3DFMT_X8R8G8B8 && keepsAlpha(dest.format)) {
        glEnable(GL_SCISSOR_TEST);
        // Only alpha is written, and only inside the destination rectangle; the colours just
        // copied and the pixels around them stay as they are.
        glScissor(destRect.left, destRect.top, destRect.right - destRect.left, destRect.bottom - destRect.top);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
    }
    static_cast<GlPixels&>(*dest.backendData).gpuNewer = true;
    return finish("StretchRect");
}

GLuint GlDevice::vertexBuffer(const Store& store) {
    // The cast gives null for a store without a GL record, so the buffer is made at the first draw
    // that uses it.
    auto* gl = dynamic_cast<GlBuffer*>(store.backendData.get());
    if (!gl) {
        auto made = std::make_unique<GlBuffer>(garbage_);
        gl = made.get();
        glGenBuffers(1, &gl->name);
        store.backendData = std::move(made);
    }
    glBindBuffer(GL_ARRAY_BUFFER, gl->name);
    // Any change of version uploads the whole store again, however few bytes changed; an unchanged
    // store costs only the bind.
    if (gl->uploaded != store.version) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(store.bytes.size()), store.bytes.data(), GL_DYNAMIC_DRAW);
        gl->uploaded = store.version;
    }
    return gl->name;
}

const GlProgram* GlDevice::program(const DrawCall& call) {
    const bool lighting = call.state->renderStates[D3DRS_LIGHTING] != 0;
    // Without a pixel shader the texture stage states choose the program, through combinerStages.
    if (!call.pixelShader) return programs_.combiner(combinerStages(call), lighting);
    auto* shader = dynamic_cast<GlPixelShader*>(call.pixelShader->backendData.get());
    if (!shader) return nullptr;
    // Code made on another thread is compiled at its first draw.
    if (!shader->shader)
        shader->shader =
            compileShader(GL_FRAGMENT_SHADER, pixelShaderSource(call.pixelShader->bytes), glPixelShaderTitle);
    // While the shader's name is 0 no program is linked and the draw is refused; the next draw
    // tries the compile again.
    return shader->shader ? programs_.pixelShader(*shader, lighting) : nullptr;
}

// Sets every state it covers on each draw rather than tracking changes, since clear and
// stretchRect alter the colour mask and scissor test in the same context.
void GlDevice::applyStates(const DeviceState& s) {
    const auto& rs = s.renderStates;
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        // Without separate alpha blending, alpha takes the colour's factors and operation.
        glBlendFuncSeparate(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]),
                            blendFactor(rs[separate ? D3DRS_SRCBLENDALPHA : D3DRS_SRCBLEND]),
                            blendFactor(rs[separate ? D3DRS_DESTBLENDALPHA : D3DRS_DESTBLEND]));
        glBlendEquationSeparate(blendOp(rs[D3DRS_BLENDOP]), blendOp(rs[separate ? D3DRS_BLENDOPALPHA : D3DRS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }
    // Turning y over mirrors the winding: what Direct3D sees clockwise, GL sees counter-clockwise.
    glFrontFace(GL_CCW);
    if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // Culling Direct3D's counter-clockwise faces drops those GL sees as clockwise, which are
        // its back faces under GL_CCW.
        glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    }
    const DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    const D3DVIEWPORT9& v = s.viewport;
    // Y goes in unturned because rows are stored top row first.
    glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
               static_cast<GLsizei>(v.Height));
    glDepthRange(v.MinZ, v.MaxZ);
}

// Walks the vertex in the fixed order of the FVF: position, normal, diffuse, specular, texture
// coordinates. With stream offset 0, a normal, a diffuse colour and two sets, position is at 0,
// the normal at 12, diffuse at 24 and the sets at 28 and 36. Normal and specular are stepped over
// but not bound.
void GlDevice::bindVertices(const PipelineState& s, GLuint buffer) {
    glBindVertexArray(vertexArray_);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this bind must
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto stride = static_cast<GLsizei>(s.streamStride);
    UINT offset = s.streamOffset;
    glEnableVertexAttribArray(positionAttribute);
    glVertexAttribPointer(positionAttribute, 3, GL_FLOAT, GL_FALSE, stride, byteOffset(offset));
    offset += 12;
    if (s.fvf & D3DFVF_NORMAL) offset += 12;
    // A vertex without a colour is opaque white, as Direct3D gives it.
    if (s.fvf & D3DFVF_DIFFUSE) {
        glEnableVertexAttribArray(diffuseAttribute);
        // GL_BGRA as the size puts the blue, green, red, alpha bytes of a D3DCOLOR in order, and
        // normalizing maps 0..255 to 0..1.
        glVertexAttribPointer(diffuseAttribute, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, byteOffset(offset));
        offset += 4;
    } else {
        // The vertex array keeps its enabled flags between draws, so an attribute this layout
        // lacks must be switched off, or GL would go on reading the earlier layout's pointer.
        glDisableVertexAttribArray(diffuseAttribute);
        glVertexAttrib4f(diffuseAttribute, 1, 1, 1, 1);
    }
    if (s.fvf & D3DFVF_SPECULAR) offset += 4;
    const UINT sets = (s.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT i = 0; i < textureStages; ++i) {
        const GLuint at = firstCoordinateAttribute + i;
        if (i < sets) {
            glEnableVertexAttribArray(at);
            glVertexAttribPointer(at, 2, GL_FLOAT, GL_FALSE, stride, byteOffset(offset + 8 * i));
        } else {
            glDisableVertexAttribArray(at);
            glVertexAttrib4f(at, 0, 0, 0, 1);
        }
    }
}

HRESULT GlDevice::draw(const DrawCall& call) {
    if (!enter()) return refuseElsewhere("DrawPrimitive");
    const DeviceState& s = *call.state;
    std::array<GlTexture*, textureStages> textures{};
    // Textures, framebuffer, program and vertex buffer are all obtained before the draw's own
    // binds, so a refusal leaves nothing half set and uploads cannot disturb the bindings below.
    for (UINT i = 0; i < textureStages; ++i)
        if (call.textures[i] && !(textures[i] = texture(*call.textures[i]))) return D3DERR_INVALIDCALL;
    GLuint target = framebuffer(*call.target);
    const GlProgram* p = program(call);
    if (!target || !p) return D3DERR_INVALIDCALL;
    GLuint buffer = vertexBuffer(*call.vertices);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    for (UINT i = 0; i < textureStages; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        // A unit has separate 2D and 3D bindings; the one not in use is set to 0 so that no
        // texture of an earlier draw stays there.
        glBindTexture(GL_TEXTURE_2D, textures[i] && textures[i]->target == GL_TEXTURE_2D ? textures[i]->name : 0);
        glBindTexture(GL_TEXTURE_3D, textures[i] && textures[i]->target == GL_TEXTURE_3D ? textures[i]->name : 0);
        glBindSampler(i, textures[i] ? samplers_.sampler(s.samplerStates[i]) : 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(p->name);
    D3DMATRIX transform = vertexTransform(s);
    // Direct3D's rows are passed untransposed and GL reads them as columns, which turns a row
    // vector times matrix into the equal matrix times column vector.
    glUniformMatrix4fv(p->transform, 1, GL_FALSE, &transform.m[0][0]);
    glUniform1i(p->flatShading, s.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT);
    for (std::size_t i = 0; i < p->constants.size(); ++i)
        if (p->constants[i] >= 0) glUniform4fv(p->constants[i], 1, &s.pixelConstants[4 * i]);
    applyStates(s);
    bindVertices(s, buffer);
    glDrawArrays(primitive(call.type), static_cast<GLint>(call.startVertex), static_cast<GLsizei>(call.vertexCount));
    // Unbound so that later buffer or attribute calls cannot change the device's vertex array by
    // accident.
    glBindVertexArray(0);
    static_cast<GlPixels&>(*call.target->backendData).gpuNewer = true;
    return finish("DrawPrimitive");
}

} // namespace host::d3d9

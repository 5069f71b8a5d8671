// The device's drawing: render target, scene, clears, states, bindings, shaders and the draw.
#include <algorithm>

#include "host/d3d9/front/device.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/front/formats.h"
#include "host/d3d9/front/shader.h"
#include "host/d3d9/front/state_rules.h"
#include "host/d3d9/front/surface.h"
#include "host/d3d9/front/texture.h"
#include "host/d3d9/front/vertex_buffer.h"

namespace host::d3d9 {

HRESULT Device::SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) {
    // Declared before the guard because locals are destroyed in reverse order: the lock is
    // released first, and then the hold on the replaced surface goes. Moving it below the guard
    // would let that surface's teardown run under the device lock.
    std::shared_ptr<Object> old;
    if (HRESULT fault = injectedFault("SetRenderTarget")) return fault;
    auto* surface = frontObjectAs<Surface>(renderTarget);
    if (renderTargetIndex != 0 || !surface || surface->owner() != this) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    if (!surface->isRenderTarget()) return D3DERR_INVALIDCALL;
    old = renderTarget_.bind(surface);
    // A new target takes a viewport of its whole size.
    state_.viewport = {0, 0, surface->store().width, surface->store().height, 0, 1};
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    if (HRESULT fault = injectedFault("BeginScene")) return fault;
    std::lock_guard guard(lock_);
    // Scenes do not nest. The flag set here is what DrawPrimitive tests, while Clear and the state
    // setters work outside a scene too.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (HRESULT fault = injectedFault("EndScene")) return fault;
    std::lock_guard guard(lock_);
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// Clears the colour target only; the depth and stencil arguments stay unnamed because they are not
// used. The count and the pointer must agree, so a count of 2 with null rects is refused, and so
// is a count of 0 with a non-null pointer.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) {
    if (HRESULT fault = injectedFault("Clear")) return fault;
    // There is no depth or stencil surface to clear.
    if (flags != D3DCLEAR_TARGET || (count > 0) != (rects != nullptr)) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    PixelStore& target = renderTarget_.object->store();
    const D3DVIEWPORT9& v = state_.viewport;
    // Clears stay inside the viewport, as Direct3D keeps them.
    RECT area{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
              static_cast<LONG>(v.Y + v.Height)};
    // Each rectangle is cut to the viewport and dropped when nothing is left. With a viewport
    // spanning 10 to 110 in x, a rectangle from 0 to 50 becomes 10 to 50, while one from 120 to
    // 130 becomes 120 to 110, which is empty.
    std::vector<RECT> clipped;
    if (count == 0) clipped.push_back(area);
    for (DWORD i = 0; i < count; ++i) {
        RECT r{std::max(rects[i].x1, area.left), std::max(rects[i].y1, area.top), std::min(rects[i].x2, area.right),
               std::min(rects[i].y2, area.bottom)};
        if (r.left < r.right && r.top < r.bottom) clipped.push_back(r);
    }
    // Rectangles that all miss the viewport are a success with nothing to do, so the backend is
    // never handed an empty list.
    if (clipped.empty()) return D3D_OK;
    return backend_->clear(target, clipped, color);
}

// Copies the matrix into the device state, so the caller's copy may change afterwards. World, view
// and projection are the only slots kept; other transform states, including further world
// matrices, are refused.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (HRESULT fault = injectedFault("SetTransform")) return fault;
    if (!matrix) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    switch (state) {
    case D3DTS_WORLD:
        state_.world = *matrix;
        return D3D_OK;
    case D3DTS_VIEW:
        state_.view = *matrix;
        return D3D_OK;
    case D3DTS_PROJECTION:
        state_.projection = *matrix;
        return D3D_OK;
    default:
        return D3DERR_INVALIDCALL;
    }
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    if (HRESULT fault = injectedFault("SetViewport")) return fault;
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *viewport;
    // The depth range is tested in its positive form and then negated, so that a NaN in MinZ or
    // MaxZ fails the comparisons and is refused. Writing it as separate "less than" rejections
    // would let NaN through.
    if (!v.Width || !v.Height || !(v.MinZ >= 0 && v.MinZ <= v.MaxZ && v.MaxZ <= 1)) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    // The target is read under the lock, since another thread may be binding a different one.
    const PixelStore& target = renderTarget_.object->store();
    // The sums are widened to 64 bits before adding. An X of 4294967295 with a Width of 2 would
    // wrap to 1 in 32 bits and look as if it fitted.
    if (uint64_t{v.X} + v.Width > target.width || uint64_t{v.Y} + v.Height > target.height) return D3DERR_INVALIDCALL;
    state_.viewport = v;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (HRESULT fault = injectedFault("SetRenderState")) return fault;
    // The check comes before the store because the state value is used directly as a subscript of
    // renderStates.
    if (!acceptedRenderState(state, value)) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    state_.renderStates[state] = value;
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    std::shared_ptr<Object> old;
    if (HRESULT fault = injectedFault("SetTexture")) return fault;
    auto* bound = frontObjectAs<BaseTexture>(texture);
    // A null texture is valid and empties the stage. A pointer that is not null must resolve to a
    // texture made by this device, which is why the texture argument is tested as well as the
    // resolved object.
    if (stage >= textureStages || (texture && (!bound || bound->owner() != this))) return D3DERR_INVALIDCALL;
    // Textures in system memory are only sources of UpdateTexture.
    if (bound && bound->pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    old = textures_[stage].bind(bound);
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (HRESULT fault = injectedFault("SetTextureStageState")) return fault;
    // Both subscripts used below are settled here: the stage by its bound, the type by
    // acceptedStageState together with its value.
    if (stage >= textureStages || !acceptedStageState(type, value)) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    state_.stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (HRESULT fault = injectedFault("SetSamplerState")) return fault;
    // Samplers share the limit of the texture stages, so there are as many sampler slots as
    // texture slots.
    if (sampler >= textureStages || !acceptedSamplerState(type, value)) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    state_.samplerStates[sampler][type] = value;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    if (HRESULT fault = injectedFault("SetFVF")) return fault;
    // Zero is accepted and means no vertex format, in which case DrawPrimitive refuses to draw.
    // Any other value needs a stride that fvfStride can work out.
    if (fvf && !fvfStride(fvf)) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    state_.fvf = fvf;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                UINT stride) {
    std::shared_ptr<Object> old;
    if (HRESULT fault = injectedFault("SetStreamSource")) return fault;
    auto* buffer = frontObjectAs<VertexBuffer>(streamData);
    // Null unbinds the stream whatever the stride, but a real buffer needs a stride above zero.
    // The offset is not compared with the buffer's size here; DrawPrimitive does that once the
    // vertex range is known.
    if (streamNumber != 0 || (streamData && (!buffer || buffer->owner() != this || !stride))) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    old = stream_.bind(buffer);
    state_.streamOffset = buffer ? offsetInBytes : 0;
    state_.streamStride = buffer ? stride : 0;
    return D3D_OK;
}

// The state setters may be called in any order, so rules that span several of them are checked
// here, at the draw. After that the call is gathered into a DrawCall and passed to the backend.
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
    if (HRESULT fault = injectedFault("DrawPrimitive")) return fault;
    UINT vertices = verticesOf(primitiveType, primitiveCount);
    if (!vertices) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    if (!inScene_ || !stream_.object || stream_.object->locked() || !state_.fvf) return D3DERR_INVALIDCALL;
    // A stride larger than the vertex format is fine and leaves unused bytes between vertices; a
    // smaller one would make neighbouring vertices overlap.
    if (state_.streamStride < fvfStride(state_.fvf)) return D3DERR_INVALIDCALL;
    const Store& buffer = stream_.object->store();
    // The end of the last vertex in bytes, counted from the start of the buffer. With offset 16,
    // start vertex 2, 3 vertices and stride 20 it is 16 + 5 * 20 = 116, so a buffer of 116 bytes
    // is just enough.
    uint64_t end = state_.streamOffset + (uint64_t{startVertex} + vertices) * state_.streamStride;
    if (end > buffer.bytes.size()) return D3DERR_INVALIDCALL;
    DrawCall call;
    call.type = primitiveType;
    call.startVertex = startVertex;
    call.primitiveCount = primitiveCount;
    call.vertexCount = vertices;
    // The call carries pointers to the live state and stores, not copies. The lock is held until
    // draw returns, so no other thread can rebind or change the state meanwhile.
    call.state = &state_;
    call.vertices = &buffer;
    call.target = &renderTarget_.object->store();
    for (UINT i = 0; i < textureStages; ++i)
        if (textures_[i].object) call.textures[i] = &textures_[i].object->view();
    // A null pointer tells the backend that no shader of that kind is bound.
    call.pixelShader = pixelShader_.object ? &pixelShader_.object->store() : nullptr;
    call.vertexShader = vertexShader_.object ? &vertexShader_.object->store() : nullptr;
    return backend_->draw(call);
}

// Shared by both create calls; the vertex flag picks the class that is built. On any failure the
// out parameter ends up null, which is how the callers know not to hand anything out.
HRESULT Device::createShader(const void* function, UINT size, bool vertex, std::shared_ptr<Shader>& shader) {
    if (!function || !size) return D3DERR_INVALIDCALL;
    if (vertex)
        shader = makeCounted<VertexShader>(self(), function, size, true);
    else
        shader = makeCounted<PixelShader>(self(), function, size, false);
    std::lock_guard guard(lock_);
    // The backend must accept the shader before it is registered. If it refuses, the reference is
    // released and the pointer reset, so no half-made shader stays reachable.
    if (HRESULT result = backend_->createShader(shader->store()); FAILED(result)) {
        shader->release();
        shader.reset();
        return result;
    }
    registerObject(shader);
    return D3D_OK;
}

HRESULT Device::CreateVertexShader(const void* function, UINT size, IDirect3DVertexShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // The result was set to null before this, so an injected failure leaves the caller with null
    // as well.
    if (HRESULT fault = injectedFault("CreateVertexShader")) return fault;
    std::shared_ptr<Shader> made;
    HRESULT result = createShader(function, size, true, made);
    // The downcast is valid because createShader builds a VertexShader whenever its flag is true.
    if (made) *shader = static_cast<VertexShader*>(made.get());
    return result;
}

HRESULT Device::CreatePixelShader(const void* function, UINT size, IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (HRESULT fault = injectedFault("CreatePixelShader")) return fault;
    // An adapter without pixel shaders runs none.
    if (facts_.caps.PixelShaderVersion < D3DPS_VERSION(1, 0)) return D3DERR_INVALIDCALL;
    std::shared_ptr<Shader> made;
    HRESULT result = createShader(function, size, false, made);
    if (made) *shader = static_cast<PixelShader*>(made.get());
    return result;
}

HRESULT Device::setShader(IUnknown* shader, bool vertex) {
    std::shared_ptr<Object> old;
    auto* bound = frontObjectAs<Shader>(shader);
    // The parameter is a plain IUnknown, so the kind of shader is checked from its store: a pixel
    // shader cannot land in the vertex slot or the reverse. Null skips these checks and unbinds.
    if (shader && (!bound || bound->owner() != this || bound->store().vertex != vertex)) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    old = (vertex ? vertexShader_ : pixelShader_).bind(bound);
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    if (HRESULT fault = injectedFault("SetVertexShader")) return fault;
    return setShader(shader, true);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    if (HRESULT fault = injectedFault("SetPixelShader")) return fault;
    return setShader(shader, false);
}

HRESULT Device::setConstants(UINT startRegister, const float* data, UINT count, bool vertex) {
    UINT registers = vertex ? vertexConstantRegisters : pixelConstantRegisters;
    // The count is compared with the registers left, not added to the start, so a huge count
    // cannot wrap. The start is tested first to keep the subtraction from going below zero. With
    // 32 registers and a start of 30, a count of 3 exceeds the 2 left.
    if (!data || startRegister >= registers || count > registers - startRegister) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    float* constants = vertex ? state_.vertexConstants.data() : state_.pixelConstants.data();
    UINT& used = vertex ? state_.vertexConstantsUsed : state_.pixelConstantsUsed;
    // A register is four floats: a start of 4 and a count of 2 fill floats 16 to 23.
    std::copy(data, data + 4 * count, constants + 4 * startRegister);
    // The high-water mark of registers written, 6 in that case. A later write lower down does not
    // reduce it.
    used = std::max(used, startRegister + count);
    return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float* constantData, UINT vector4fCount) {
    if (HRESULT fault = injectedFault("SetVertexShaderConstantF")) return fault;
    return setConstants(startRegister, constantData, vector4fCount, true);
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float* constantData, UINT vector4fCount) {
    if (HRESULT fault = injectedFault("SetPixelShaderConstantF")) return fault;
    return setConstants(startRegister, constantData, vector4fCount, false);
}

} // namespace host::d3d9

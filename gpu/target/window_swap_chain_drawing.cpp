// The drawing operations of WindowSwapChain: vertex buffers, the draw call with its texture,
// sampler and blend states, texture binding for shader passes, surface copies and shaders.
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "gpu/resources/device_shader.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_vertex_buffer.h"
#include "gpu/resources/device_volume_texture.h"
#include "gpu/target/render_device.h"
#include "gpu/target/window_swap_chain.h"

namespace zt {

namespace {

using namespace host;

// Modes 1 and 2 are the two special cases. Mode 0 and every value outside the list give wrapping,
// so an unknown mode still yields a valid Direct3D value.
DWORD addressFor(uint8_t mode) {
    switch (mode) {
    case 1:
        return D3DTADDRESS_CLAMP;
    case 2:
        return D3DTADDRESS_MIRROR;
    default:
        return D3DTADDRESS_WRAP;
    }
}

// Copies the four edges as they are: right and bottom stay coordinates and do not become a width
// and height, so {10, 20, 110, 70} still describes an area of 100 by 50.
RECT toRECT(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

// The buffer holds vertexCount times the layout's stride in bytes, so 4 vertices of stride 16 take
// 64. The layout is kept with the buffer because drawPrimitives reads the vertex format and stride
// back from it. Null comes back for a missing device, a refused creation and a count of zero or
// less.
DeviceVertexBuffer* WindowSwapChain::createVertexBuffer(int32_t vertexCount, uint32_t components,
                                                        int32_t texCoordSets) {
    DeviceVertexBuffer* made = nullptr;
    guarded([&](IDirect3DDevice9Ex* d) {
        // Refused before any device call, so lastResultClass still holds the class of an earlier
        // call and does not explain this null.
        if (vertexCount <= 0) return false;
        const VertexLayout layout = vertexLayout(components, texCoordSets);
        IDirect3DVertexBuffer9* buffer = nullptr;
        if (!call(d->CreateVertexBuffer(static_cast<UINT>(vertexCount) * static_cast<UINT>(layout.stride), 0,
                                        layout.fvf, D3DPOOL_DEFAULT, &buffer))) {
            if (buffer) buffer->Release();
            return false;
        }
        // The reference from CreateVertexBuffer is not released here: it passes into the wrapper,
        // which is also entered in the render device's list.
        made = new DeviceVertexBuffer(renderDevice_, buffer, layout);
        renderDevice_->vertexBuffers.push_back(made);
        return true;
    });
    return made;
}

// Sets the vertex source, then texture, sampler and stage states for each stage, then the render
// states, and draws last. The first refused call ends the sequence, so states set before it stay
// on the device and no draw happens. Textures are unbound afterwards whether or not the draw
// succeeded.
bool WindowSwapChain::drawPrimitives(std::span<DeviceTexture* const> textures, int32_t count,
                                     DeviceVertexBuffer* vertices, uint32_t flags) {
    ZT_ASSERT(count >= 0 && static_cast<std::size_t>(count) == textures.size(),
              "draw with a texture count unlike its array's length");
    ZT_ASSERT(count <= maxTextureStages, "draw with more textures than stages");
    ZT_ASSERT(vertices, "draw without vertex buffer");
    ZT_ASSERT(vertices->primitiveType <= primitiveTriangleFan,
              "unknown primitive type " + std::to_string(vertices->primitiveType));
    const bool textured = (flags & drawTextured) != 0;
    // A lost device may hand this target to a handler that frees it; the unbinding below still
    // needs it.
    const Ref<WindowSwapChain> keep = Ref<WindowSwapChain>::share(this);
    const bool answer = guarded([&](IDirect3DDevice9Ex* d) {
        if (!call(d->SetFVF(vertices->layout.fvf))) return false;
        if (!call(d->SetStreamSource(0, vertices->buffer, 0, static_cast<UINT>(vertices->layout.stride)))) return false;
        // One premultiplied texture among the stages is enough to switch the source factor of the
        // whole draw, since blending happens once, after all stages are combined.
        bool anyPremultiplied = false;
        if (textured) {
            for (int32_t i = 0; i < count; ++i) {
                DeviceTexture* texture = textures[static_cast<std::size_t>(i)];
                // A null entry skips its stage entirely, setting neither a texture nor states,
                // while later entries keep their own stage numbers.
                if (!texture) continue;
                const auto stage = static_cast<DWORD>(i);
                // Has to come before the bind, so that the stage samples the texture's current
                // content.
                if (texture->dirty) texture->update();
                if (!call(d->SetTexture(stage, texture->texture))) return false;
                anyPremultiplied = anyPremultiplied || texture->premultiplied;
                const bool linear = texture->filterMode == 1;
                const DWORD filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
                // The list is applied front to back, so an entry pushed later overrides an earlier
                // one of the same type. The anisotropic branch relies on this to replace the
                // minification filter.
                std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> samplers = {
                    {D3DSAMP_ADDRESSU, addressFor(texture->addressU)},
                    {D3DSAMP_ADDRESSV, addressFor(texture->addressV)},
                    {D3DSAMP_MINFILTER, filter},
                    {D3DSAMP_MAGFILTER, filter},
                };
                // Needs all three: support found at set-up, a texture with mipmaps meant for it,
                // and linear filtering. A point-filtered texture therefore stays sharp even on a
                // capable device, and without this branch mip levels are not sampled at all.
                if (renderDevice_->anisotropicFiltering && texture->anisotropicMipmaps && linear) {
                    samplers.push_back({D3DSAMP_MAXANISOTROPY, static_cast<DWORD>(maxAnisotropy)});
                    samplers.push_back({D3DSAMP_MIPFILTER, D3DTEXF_LINEAR});
                    samplers.push_back({D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC});
                    // Sampler states are passed as DWORDs, and Direct3D expects the bias as the
                    // float's bit pattern. A numeric cast would turn 0.5 into 0, where the bit
                    // cast passes 0x3F000000.
                    if (lodBiasSupported)
                        samplers.push_back({D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(texture->lodBias)});
                } else {
                    samplers.push_back({D3DSAMP_MIPFILTER, D3DTEXF_NONE});
                }
                for (const auto& [type, value] : samplers)
                    if (!call(d->SetSamplerState(stage, type, value))) return false;

                std::vector<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>> stageStates;
                // On stage 0 the current colour is the vertex colour, on later stages the result
                // of the stage before. Modulating multiplies: a texture value of 0.5 under a
                // vertex value of 0.5 gives 0.25. Without drawColoured the texture's colour
                // replaces the current one.
                if (flags & drawColoured)
                    stageStates = {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                                   {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                   {D3DTSS_COLORARG2, D3DTA_CURRENT}};
                else
                    stageStates = {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}};
                if (flags & drawAlpha) {
                    // Textures without alpha of their own take it from the vertex colour.
                    const bool noAlpha = texture->kind == textureKindTarget ||
                                         (texture->kind == textureKindPremultipliedTarget && !texture->premultiplied);
                    // With a vertex alpha of 0.5 on stage 0, selecting the second argument gives
                    // 0.5 whatever the texture stores, while modulating with a texture alpha of
                    // 0.5 gives 0.25.
                    stageStates.push_back({D3DTSS_ALPHAOP, noAlpha ? D3DTOP_SELECTARG2 : D3DTOP_MODULATE});
                    stageStates.push_back({D3DTSS_ALPHAARG1, D3DTA_TEXTURE});
                    stageStates.push_back({D3DTSS_ALPHAARG2, D3DTA_CURRENT});
                } else {
                    stageStates.push_back({D3DTSS_ALPHAOP, D3DTOP_SELECTARG1});
                    stageStates.push_back({D3DTSS_ALPHAARG1, D3DTA_TEXTURE});
                }
                for (const auto& [type, value] : stageStates)
                    if (!call(d->SetTextureStageState(stage, type, value))) return false;
            }
        }

        // Collected first and applied in order at the end, so the blend mode below can override
        // the base entries simply by appending the same state again.
        std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states = {{D3DRS_LIGHTING, (flags & drawLighting) ? 1u : 0u}};
        if (flags & drawColoured) {
            states.push_back({D3DRS_SHADEMODE, D3DSHADE_GOURAUD});
            states.push_back({D3DRS_FILLMODE, D3DFILL_SOLID});
        }
        // The base is straight alpha blending: a source of 200 with alpha 0.25 over 100 gives 50 +
        // 75 = 125. Separate alpha and the blend operation are written out as well, so that a
        // previous draw in another mode leaves nothing behind.
        states.insert(states.end(), {{D3DRS_ALPHABLENDENABLE, 1},
                                     {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                     {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                     {D3DRS_SEPARATEALPHABLENDENABLE, 0},
                                     {D3DRS_BLENDOP, D3DBLENDOP_ADD}});
        // Alpha of a premultiplied target accumulates coverage: one over inverse source alpha.
        const std::pair<D3DRENDERSTATETYPE, DWORD> separateAlpha[] = {{D3DRS_SEPARATEALPHABLENDENABLE, 1},
                                                                      {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
                                                                      {D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA},
                                                                      {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD}};
        const DeviceTexture* targetTexture = renderTarget ? renderTarget->texture() : nullptr;
        switch (blendMode) {
        case blendNormal:
            // A premultiplied source already contains its alpha, so a factor of one avoids
            // multiplying twice. Otherwise a premultiplied target needs its own alpha factors:
            // source alpha 0.5 over target alpha 0.5 gives 0.5 + 0.25 = 0.75, where the base
            // factors would give only 0.5.
            if (anyPremultiplied)
                states.push_back({D3DRS_SRCBLEND, D3DBLEND_ONE});
            else if (targetTexture && targetTexture->premultiplied)
                states.insert(states.end(), std::begin(separateAlpha), std::end(separateAlpha));
            break;
        case blendMaximum:
            // Replaces the addition of the base states, so the larger value of source and target
            // is kept per channel.
            states.push_back({D3DRS_BLENDOP, D3DBLENDOP_MAX});
            break;
        case blendSeparateAlpha:
            // Applied whatever the target is. Colour keeps the straight source alpha factor here
            // even when a texture is premultiplied.
            states.insert(states.end(), std::begin(separateAlpha), std::end(separateAlpha));
            break;
        default:
            break;
        }
        // Without a depth test, later draws cover earlier ones, so the order of calls decides what
        // is on top.
        states.push_back({D3DRS_ZENABLE, 0});
        for (const auto& [type, value] : states)
            if (!call(d->SetRenderState(type, value))) return false;
        // Our primitive types count from 0 while Direct3D's start at 1 with the point list, hence
        // the added one: 0 becomes D3DPT_POINTLIST.
        return call(d->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(vertices->primitiveType + 1),
                                     static_cast<UINT>(vertices->firstVertex),
                                     static_cast<UINT>(vertices->primitiveCount)));
    });
    // The device holds a reference to each bound texture, so the stages are cleared after the
    // draw. This runs outside guarded and looks the device up again, because afterDeviceCall may
    // have freed the render device. The results are not classified, so the unbinding cannot change
    // the answer or the target's state.
    if (textured) {
        GlobalMutexGuard guard(deviceResourceMutex);
        if (IDirect3DDevice9Ex* d = device())
            for (int32_t i = 0; i < count; ++i) d->SetTexture(static_cast<DWORD>(i), nullptr);
    }
    return answer;
}

// Unlike drawPrimitives, this ignores the texture's own filter and address modes: shader passes
// get linear filtering and clamped edges.
bool WindowSwapChain::setTexture(int32_t stage, DeviceTexture* texture, DeviceVolumeTexture* volume) {
    ZT_ASSERT(stage >= 0 && stage < maxTextureStages, "texture stage out of range");
    return guarded([&](IDirect3DDevice9Ex* d) {
        const auto s = static_cast<DWORD>(stage);
        IDirect3DBaseTexture9* bound = nullptr;
        std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> samplers = {{D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
                                                                       {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
                                                                       {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                                                       {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}};
        if (texture) {
            if (texture->dirty) texture->update();
            bound = texture->texture;
        } else if (volume) {
            if (volume->dirty && !volume->updateFromStaging()) {
                // The upload reports into the volume texture, not through call, so its class is
                // copied to let the caller find the reason in this target.
                lastResultClass = volume->lastResultClass;
                return false;
            }
            bound = volume->volume;
            samplers.push_back({D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP});
        }
        if (!call(d->SetTexture(s, bound))) return false;
        // Unbinding ends here, since an empty stage needs no sampler states.
        if (!bound) return true;
        for (const auto& [type, value] : samplers)
            if (!call(d->SetSamplerState(s, type, value))) return false;
        return true;
    });
}

// Rectangles pair up by index, so both arrays must hold count entries. A count of zero succeeds
// without copying anything, provided there is a device. After a failure, the pairs copied before
// it stay copied.
bool WindowSwapChain::stretchRect(DeviceSurface* source, DeviceSurface* destination, const Rect* sourceRects,
                                  const Rect* destinationRects, int32_t count) {
    ZT_ASSERT(source && destination, "surface copy without both surfaces");
    ZT_ASSERT(count >= 0, "surface copy with a negative count");
    const std::vector<Rect> from(sourceRects, sourceRects + count);
    const std::vector<Rect> to(destinationRects, destinationRects + count);
    return guarded([&](IDirect3DDevice9Ex* d) {
        for (std::size_t i = 0; i < from.size(); ++i) {
            const RECT s = toRECT(from[i]);
            const RECT t = toRECT(to[i]);
            if (!call(d->StretchRect(source->surface(), &s, destination->surface(), &t, D3DTEXF_NONE))) return false;
        }
        return true;
    });
}

// Touches no device: the mode is only stored, and drawPrimitives turns it into render states. A
// new set-up of the target returns it to 0.
bool WindowSwapChain::setBlendMode(uint8_t mode) {
    blendMode = mode;
    return true;
}

DeviceShader* WindowSwapChain::createShader(const std::vector<uint8_t>& code, bool vertex, int32_t extra) {
    DeviceShader* made = nullptr;
    guarded([&](IDirect3DDevice9Ex* d) {
        std::vector<uint8_t> translated;
        const std::vector<uint8_t>* bytes = &code;
        if (shaderCompileHook) {
            // A refusal by the hook makes no device call, so lastResultClass does not change.
            if (!shaderCompileHook(translated, code, vertex, extra)) return false;
            bytes = &translated;
        }
        // Taken after the hook, because translated code can differ in length from the original.
        const auto size = static_cast<UINT>(bytes->size());
        if (vertex) {
            IDirect3DVertexShader9* shader = nullptr;
            if (!call(d->CreateVertexShader(bytes->data(), size, &shader))) {
                if (shader) shader->Release();
                return false;
            }
            made = new DeviceShader(renderDevice_, nullptr, shader);
        } else {
            IDirect3DPixelShader9* shader = nullptr;
            if (!call(d->CreatePixelShader(bytes->data(), size, &shader))) {
                if (shader) shader->Release();
                return false;
            }
            made = new DeviceShader(renderDevice_, shader, nullptr);
        }
        renderDevice_->shaders.push_back(made);
        return true;
    });
    return made;
}

// Binds only the kind the shader holds and leaves the other kind bound, so a pass with both needs
// two calls. Null is the way back to the fixed pipeline that drawPrimitives sets up.
bool WindowSwapChain::setShader(DeviceShader* shader) {
    return guarded([&](IDirect3DDevice9Ex* d) {
        if (shader && shader->pixelShader) return call(d->SetPixelShader(shader->pixelShader));
        if (shader && shader->vertexShader) return call(d->SetVertexShader(shader->vertexShader));
        d->SetVertexShader(nullptr);
        return call(d->SetPixelShader(nullptr));
    });
}

// The data must hold registerCount times four floats: 3 registers read 12.
bool WindowSwapChain::setShaderConstants(int32_t firstRegister, const float* data, int32_t registerCount, bool vertex) {
    return guarded([&](IDirect3DDevice9Ex* d) {
        const auto first = static_cast<UINT>(firstRegister);
        const auto count = static_cast<UINT>(registerCount);
        return call(vertex ? d->SetVertexShaderConstantF(first, data, count)
                           : d->SetPixelShaderConstantF(first, data, count));
    });
}

} // namespace zt

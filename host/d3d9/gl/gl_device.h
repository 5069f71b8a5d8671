#pragma once
// A device on GL: one 3.3 core context, used only on the thread that made the device. Calls of the
// front from other threads find CPU memory only: the GL copies of the stores catch up on the
// device's thread, when a store's version is newer than the one uploaded. Render targets are
// textures drawn through framebuffers; what the backend draws into them is newer than their bytes
// until the front asks for them back (readBack).
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "host/d3d9/backend.h"
#include "host/d3d9/gl/gl_objects.h"
#include "host/d3d9/gl/shading/gl_programs.h"
#include "host/d3d9/gl/shading/gl_samplers.h"
#include "host/d3d9/gl/windows/window_system.h"

namespace host::d3d9 {

// What the backend learnt of GL from its first context.
struct GlFacts {
    bool available = false;
    std::string vendor;
    std::string renderer;
    UINT maxTextureSide = 0;
    UINT maxVolumeExtent = 0;
    // 1 without anisotropic filtering.
    float maxAnisotropy = 1;
};

class GlDevice : public DeviceBackend {
public:
    GlDevice(std::shared_ptr<GlWindowSystem> windows, std::unique_ptr<GlContext> context, const GlFacts& gl,
             const AdapterFacts& adapter, HWND deviceWindow);
    ~GlDevice() override;
    // Makes what every draw needs, on the calling thread, which becomes the device's; false when
    // the context cannot be made current there.
    bool start();

    HRESULT createSwapChain(uint64_t swapChain, const D3DPRESENT_PARAMETERS& parameters) override;
    HRESULT reset(const D3DPRESENT_PARAMETERS& parameters) override;
    HRESULT checkDeviceState(HWND window) override;
    HRESULT createShader(ShaderStore& shader) override;
    void readBack(PixelStore& target) override;
    void preload(const TextureView& resource) override;
    HRESULT clear(PixelStore& target, const std::vector<RECT>& rects, D3DCOLOR color) override;
    HRESULT stretchRect(PixelStore& source, const RECT& sourceRect, PixelStore& dest, const RECT& destRect,
                        D3DTEXTUREFILTERTYPE filter) override;
    HRESULT draw(const DrawCall& call) override;
    HRESULT present(const PresentCall& call) override;
    void ended(const std::vector<std::string>& liveObjects) override;

private:
    // On the device's thread, with its context current, the garbage deleted and old errors
    // dropped; false on any other thread.
    bool enter();
    // What a call of a drawing method answers on another thread.
    HRESULT refuseElsewhere(const char* call);
    // GL's errors since enter, as a result: out of memory, another error or none.
    HRESULT finish(const char* call);

    std::shared_ptr<GlTexture> makeTexture(D3DRESOURCETYPE type, const std::vector<PixelStore*>& levels);
    // The GL record of a surface's or back buffer's store, made with a texture of its own.
    GlPixels& pixels(PixelStore& store);
    // Uploads the bytes when they are newer than GL's copy.
    void sync(PixelStore& store, GlPixels& gl);
    // One texture holding every level of a texture, all uploaded; null when GL has no form for it.
    GlTexture* texture(const TextureView& view);
    // The framebuffer of a level, its bytes uploaded first when they are newer; 0 when GL cannot
    // draw into its format.
    GLuint framebuffer(PixelStore& store);
    GLuint attach(GlPixels& gl);
    void readPixels(PixelStore& store, GlPixels& gl);
    GLuint vertexBuffer(const Store& store);
    // The program of a draw; null when it cannot be made.
    const GlProgram* program(const DrawCall& call);
    void applyStates(const DeviceState& state);
    void bindVertices(const PipelineState& state, GLuint buffer);
    RECT monitorRect(const D3DPRESENT_PARAMETERS& parameters) const;

    const std::shared_ptr<GlWindowSystem> windows_;
    const std::unique_ptr<GlContext> context_;
    const AdapterFacts adapter_;
    const std::shared_ptr<GlGarbage> garbage_;
    std::thread::id owner_;
    HWND deviceWindow_;
    GlPrograms programs_;
    GlSamplers samplers_;
    GLuint vertexArray_ = 0;
    // Windows this device made full screen.
    std::set<HWND> fullScreen_;
};

} // namespace host::d3d9

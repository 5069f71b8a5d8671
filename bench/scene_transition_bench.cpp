// One transition frame at 1280 x 720 on Mesa's software rasteriser, through the GL backend: the
// old page drawn plainly and the new one into the layer texture (the push draws the old one
// through the layer too), the effect drawn through the layer mesh and the frame ended, for the
// cross-fade and the push halfway, against a bare blit: a frame that draws the same 1280 x 720
// page texture once as a single textured quad. Each page is that textured quad. Every iteration
// runs framesPerSync frames and then reads the target back, which waits for the rasteriser; the
// read-back is on both sides.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "bench/ratio_reporter.h"
#include "drawing/geometry/affine_basis.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/context/render_context.h"
#include "gpu/device/graphics_device.h"
#include "gpu/modules.h"
#include "gpu/resources/device_surface.h"
#include "gpu/scene/scene_view.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/gl/gl_backend.h"
#include "host/winsys/windows.h"
#include "imaging/modules.h"
#include "imaging/pictures/pixel_format.h"
#include "platform/loop/application.h"
#include "platform/loop/session_lock.h"
#include "platform/modules.h"
#include "platform/windows/viewport_subject.h"

namespace {

constexpr int32_t width = 1280;
constexpr int32_t height = 720;
constexpr int32_t framesPerSync = 4;

// A page: bands of colour, so that the pixels are not all alike.
class PageTexture : public zt::GpuTexture {
public:
    static zt::Ref<PageTexture> create(zt::RenderContext* context, uint32_t tint) {
        auto texture = zt::Ref<PageTexture>::adopt(new PageTexture(context, tint));
        texture->setSize({width, height});
        return texture;
    }
    void drawContents(zt::RowImage* image) override {
        for (int32_t y = 0; y < image->height(); ++y)
            for (int32_t x = 0; x < image->width(); ++x)
                image->row32(y)[x] = 0xFF000000u | (tint_ ^ static_cast<uint32_t>((x / 16) * 0x010203 + y));
    }

private:
    PageTexture(zt::RenderContext* context, uint32_t tint)
        : GpuTexture(context)
        , tint_(tint) {}
    uint32_t tint_;
};

// Draws its texture as one quad over the page.
class PageItem : public zt::SceneItem {
public:
    explicit PageItem(zt::GpuTexture* page)
        : texture(page) {}
    float effectValue() override { return 0; }
    bool afterFrame() override { return false; }
    void draw(zt::SceneView* view) override {
        zt::AffineBasis3 basis;
        zt::initAffineBasis3(basis, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        zt::GpuTexture* const one[] = {texture};
        const zt::RectF area = zt::rectFFromSize(width, height);
        const zt::Color white = zt::makeColor(255, 255, 255, 255);
        view->context->drawTexturedQuad(one, 1, basis, {}, {&area, 1}, white, white, white, white);
    }
    zt::GpuTexture* texture;
};

class FrameItem : public zt::SceneItem {
public:
    explicit FrameItem(std::function<void(zt::SceneView*)> body)
        : draw_(std::move(body)) {}
    float effectValue() override { return 0; }
    bool afterFrame() override { return false; }
    void draw(zt::SceneView* view) override { draw_(view); }

private:
    std::function<void(zt::SceneView*)> draw_;
};

class Window : public zt::ViewportSubject {
public:
    Window()
        : ViewportSubject(0) {}
    bool isActive() override { return true; }
};

host::LRESULT plainProcedure(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    return host::DefWindowProcW(window, message, wParam, lParam);
}

// A window of the null driver drawn through GL, its scene view and two pages.
struct Stage {
    Stage() {
        zt::applicationFactory();
        // The session monitor follows the application it first meets: this one.
        zt::stopSessionLockModule();
        zt::startSessionLockModule();
        zt::isSessionLocked();
        host::WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.lpfnWndProc = plainProcedure;
        record.lpszClassName = u"SceneTransitionBench";
        host::RegisterClassExW(&record);
        handle = host::CreateWindowExW(0, u"SceneTransitionBench", u"", host::WS_POPUP | host::WS_VISIBLE, 0, 0, width,
                                       height, 0, 0, 0, nullptr);
        window = zt::Ref<Window>::adopt(new Window);
        window->setWindowHandle(handle);
        window->update({0, 0, width, height}, {0, 0}, false);
        context = zt::RenderContext::create();
        context->setWindow(window.get());
        view = zt::SceneView::create(context.get());
        // Frames are not presented: the read-back is the frame's end.
        view->mode = 2;
        view->createShaderPrograms();
        placement.viewport = {0, 0, width, height};
        placement.sceneRect = zt::rectFFromSize(width, height);
        placement.sceneSizeX = width;
        placement.sceneSizeY = height;
        oldTexture = PageTexture::create(context.get(), 0x204060);
        newTexture = PageTexture::create(context.get(), 0x806020);
        oldPage = zt::makeRef<PageItem>(oldTexture.get());
        newPage = zt::makeRef<PageItem>(newTexture.get());
        readBack = zt::createRowImage(width, height, zt::bgra32Format);
    }
    ~Stage() {
        oldPage.reset();
        newPage.reset();
        oldTexture.reset();
        newTexture.reset();
        view.reset();
        context.reset();
        window.reset();
        host::DestroyWindow(handle);
        // Off the application before it goes.
        zt::stopSessionLockModule();
        zt::startSessionLockModule();
        if (!zt::guiApplication->closed()) zt::guiApplication->shutdown();
        zt::guiApplication->free();
    }
    // framesPerSync frames of the body, the last one read back.
    bool frames(const std::function<void(zt::SceneView*)>& body) {
        bool read = false;
        for (int32_t i = 0; i < framesPerSync; ++i) {
            const bool last = i == framesPerSync - 1;
            const zt::Ref<FrameItem> root = zt::makeRef<FrameItem>([&](zt::SceneView* v) {
                body(v);
                if (!last) return;
                zt::DeviceSurface* surface = context->target() ? context->target()->currentRenderTarget() : nullptr;
                read = surface && surface->copyToImage(readBack.get());
            });
            view->drawItem(root.get(), placement);
        }
        return read;
    }
    void transition(benchmark::State& state, int32_t kind) {
        zt::TransitionSlot slot;
        slot.descriptor = zt::makeRef<zt::TransitionDescriptor>();
        slot.descriptor->kind = kind;
        slot.descriptor->flags = {1};
        slot.duration = 1;
        slot.progress = 0.5;
        for (auto _ : state) {
            const bool read = frames([&](zt::SceneView* v) {
                v->drawWithTransition(oldPage.get(), newPage.get(), &slot, placement, {width, height});
            });
            if (!read) state.SkipWithError("no GL target");
        }
        state.SetItemsProcessed(state.iterations() * framesPerSync);
    }
    void blit(benchmark::State& state) {
        for (auto _ : state) {
            const bool read = frames([&](zt::SceneView* v) { newPage->draw(v); });
            if (!read) state.SkipWithError("no GL target");
        }
        state.SetItemsProcessed(state.iterations() * framesPerSync);
    }

    host::HWND handle = 0;
    zt::Ref<Window> window;
    zt::Ref<zt::RenderContext> context;
    zt::Ref<zt::SceneView> view;
    zt::ViewportSpec placement;
    zt::Ref<PageTexture> oldTexture;
    zt::Ref<PageTexture> newTexture;
    zt::Ref<PageItem> oldPage;
    zt::Ref<PageItem> newPage;
    zt::Ref<zt::RowImage> readBack;
};

std::unique_ptr<Stage>& stage() {
    static std::unique_ptr<Stage> made;
    return made;
}

void crossFadeFrame(benchmark::State& state) {
    stage()->transition(state, 2);
}

void pushFrame(benchmark::State& state) {
    stage()->transition(state, 7);
}

void bareBlitFrame(benchmark::State& state) {
    stage()->blit(state);
}

BENCHMARK(crossFadeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(pushFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(bareBlitFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The same pixels on every machine: Mesa's software rasteriser, without a display.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    host::setD3D9Backend(std::make_shared<host::d3d9::GlBackend>());
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules, zt::platformModules, zt::gpuModules};
    // The device module made its device over the backend of before.
    zt::stopGraphicsDeviceInstanceModule();
    zt::startGraphicsDeviceInstanceModule();
    stage() = std::make_unique<Stage>();
    const int result = zt::bench::runWithRatios(
        argc, argv,
        {{"crossFadeFrame", "bareBlitFrame", "cross-fade frame at 1280 x 720, a bare textured-quad blit"},
         {"pushFrame", "bareBlitFrame", "push frame at 1280 x 720, a bare textured-quad blit"}});
    stage().reset();
    return result;
}

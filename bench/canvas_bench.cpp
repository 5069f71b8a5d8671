// The window canvas's copy of a full 1920 x 1080 24-bit back buffer into a window's 32-bit store
// (BitBlt from the back buffer's DIB section through a context of the window), against pixman
// compositing the same buffer into an x8r8g8b8 image with PIXMAN_OP_SRC.
#include <pixman.h>

#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/shared_buffer.h"
#include "drawing/modules.h"
#include "host/winsys/windows.h"
#include "imaging/modules.h"
#include "platform/windows/win32/window_canvas.h"

namespace {

using zt::bench::SharedBuffer;

constexpr int32_t width = 1920;
constexpr int32_t height = 1080;

host::LRESULT plainProcedure(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    return host::DefWindowProcW(window, message, wParam, lParam);
}

// A borderless window whose client area is the whole buffer, on the null driver.
host::HWND makeWindow() {
    host::WNDCLASSEXW record{};
    record.cbSize = sizeof record;
    record.lpfnWndProc = plainProcedure;
    record.lpszClassName = u"CanvasBench";
    host::RegisterClassExW(&record);
    return host::CreateWindowExW(0, u"CanvasBench", u"", host::WS_POPUP | host::WS_VISIBLE, 0, 0, width, height, 0, 0,
                                 0, nullptr);
}

void ourCanvasCopy(benchmark::State& state) {
    const host::HWND window = makeWindow();
    zt::Ref<zt::WindowSurface> surface = zt::WindowSurface::create();
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
    surface->resize(handle, {0, 0, width, height});
    SharedBuffer pattern(width, height, 3);
    zt::RowImage* buffer = surface->backBuffer();
    for (int32_t y = 0; y < height; ++y) std::memcpy(buffer->row(y), pattern.pixel(0, y), width * 3);
    zt::Ref<zt::BlitRequest> request = zt::BlitRequest::create(handle, {0, 0, width, height});
    for (auto _ : state) surface->blit(request.get());
    surface.reset();
    host::DestroyWindow(window);
}

void pixmanSourceCopy(benchmark::State& state) {
    SharedBuffer src(width, height, 3), dst(width, height, 4);
    pixman_image_t* in = src.pixman(PIXMAN_r8g8b8);
    pixman_image_t* out = dst.pixman(PIXMAN_x8r8g8b8);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::DoNotOptimize(dst.words.data());
    pixman_image_unref(in);
    pixman_image_unref(out);
}

BENCHMARK(ourCanvasCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(pixmanSourceCopy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules, zt::imagingModules, zt::drawingModules};
    return zt::bench::runWithRatios(
        argc, argv, {{"ourCanvasCopy", "pixmanSourceCopy", "24-bit back buffer into the 32-bit store"}});
}

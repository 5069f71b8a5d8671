/*
 * Checks the replaceable set of window-system calls reached through the platformApi pointer,
 * together with the desktop window manager wrappers, the Direct3D creation thunk and the main
 * thread id. A test may point platformApi at its own subclass to watch the calls. The suite
 * registers one window class up front, create() makes windows of it, and teardown undoes what a
 * test changed in the pointer, the libraries and the windows.
 */
#include "platform/system/platform_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/null_backend.h"
#include "host/winsys/libraries.h"
#include "host/winsys/system_services.h"
#include "host/winsys/windows.h"

namespace zt {
namespace {

using namespace host;

// Records the window-system calls made through the table and forwards them.
class RecordingApi : public PlatformApi {
public:
    std::vector<std::string> calls;
    HWND createWindow(const WindowCreateParams& params, void* creationParam) override {
        // Logged before forwarding, because creation itself sends messages that are logged as
        // well; this entry therefore stands ahead of them.
        calls.push_back("createWindow");
        return PlatformApi::createWindow(params, creationParam);
    }
    LRESULT defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        calls.push_back("defWindowProc " + std::to_string(message));
        return PlatformApi::defWindowProc(window, message, wParam, lParam);
    }
    LONG_PTR getWindowLongPtr(HWND window, int32_t index) override {
        calls.push_back("getWindowLongPtr " + std::to_string(index));
        return PlatformApi::getWindowLongPtr(window, index);
    }
};

class PlatformApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        // This procedure passes messages on through platformApi, which is how a replacement gets
        // to see them.
        record.lpfnWndProc = zt::defWindowProc;
        record.lpszClassName = u"PlatformApiTest";
        platformApi->registerClass(record);
    }
    void TearDown() override {
        // Has to come first: a replacement may be a local of the test body and already gone, and
        // destroying windows below sends messages through this pointer.
        platformApi = &defaultPlatformApi();
        showAllLibraries();
        finishPlatformApi();
        for (HWND w : windows) platformApi->destroyWindow(w);
    }
    HWND create(uint32_t style, HWND parent, int32_t x, int32_t y, int32_t w, int32_t h) {
        WindowCreateParams p{u"PlatformApiTest", u"title", style, 0, x, y, w, h, parent};
        HWND window = platformApi->createWindow(p, nullptr);
        // Child windows are left out because destroying the parent destroys them with it.
        if (!parent) windows.push_back(window);
        return window;
    }
    std::vector<HWND> windows;
};

TEST_F(PlatformApiTest, WideBuffers) {
    // Empty text is represented by a null buffer, and reading null back gives empty text,
    // replacing the old content. A length of -1 reads up to the terminator, while 2 takes just the
    // first two characters of "abc". The caller frees the buffer.
    EXPECT_EQ(platformApi->copyToWideBuffer(u""), nullptr);
    String text = u"stale";
    platformApi->textFromWideBuffer(text, nullptr, -1);
    EXPECT_EQ(text, u"");
    char16_t* buffer = platformApi->copyToWideBuffer(u"abc");
    platformApi->textFromWideBuffer(text, buffer, -1);
    EXPECT_EQ(text, u"abc");
    platformApi->textFromWideBuffer(text, buffer, 2);
    EXPECT_EQ(text, u"ab");
    platformApi->freeWideBuffer(buffer);
}

TEST_F(PlatformApiTest, AReplacementSeesTheCalls) {
    RecordingApi recorder;
    platformApi = &recorder;
    HWND window = create(0, 0, 0, 0, 10, 10);
    RECT r;
    platformApi->getWindowRectNormal(r, window);
    // The messages logged after createWindow reach the recorder through the class procedure during
    // creation. The last entry shows that getWindowRectNormal uses the replaced table for its own
    // lookups too.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"createWindow", "defWindowProc 36", "defWindowProc 129",
                                                        "defWindowProc 131", "defWindowProc 1", "defWindowProc 5",
                                                        "defWindowProc 3", "getWindowLongPtr -16"}));
}

TEST_F(PlatformApiTest, WindowText) {
    HWND window = create(0, 0, 0, 0, 10, 10);
    String text;
    platformApi->getWindowText(text, window);
    EXPECT_EQ(text, u"title");
    platformApi->setWindowText(window, u"");
    platformApi->getWindowText(text, window);
    EXPECT_EQ(text, u"");
}

TEST_F(PlatformApiTest, NormalRectangle) {
    HWND top = create(0, 0, 100, 100, 300, 200);
    HWND child = create(WS_CHILD, top, 10, 20, 30, 40);
    // Index 7 minimises the window. The normal rectangle is still the restored one: 100 + 300 =
    // 400 and 100 + 200 = 300.
    platformApi->showWindowCommand(top, 7, true);
    ASSERT_TRUE(IsIconic(top));
    RECT r;
    platformApi->getWindowRectNormal(r, top);
    EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
    platformApi->showWindowCommand(top, 11, true);
    platformApi->getWindowRectNormal(r, child);
    // A child's rectangle is relative to its parent, so it starts at 10, 20 and not at 110, 120.
    EXPECT_EQ(r, (RECT{10, 20, 40, 60}));
}

TEST_F(PlatformApiTest, ShowIndices) {
    HWND window = create(0, 0, 0, 0, 10, 10);
    struct Case {
        int32_t index;
        bool visible;
        bool iconic;
        bool zoomed;
    };
    for (Case c : {Case{11, true, false, false}, Case{6, true, false, true}, Case{7, true, true, false},
                   Case{10, true, false, false}, Case{0, false, false, false}})
        for (bool direct : {true, false}) {
            // Restoring clears a minimised or maximised state left by the previous round but also
            // shows the window, hence the second hide.
            ShowWindow(window, SW_HIDE);
            ShowWindow(window, SW_RESTORE);
            ShowWindow(window, SW_HIDE);
            platformApi->showWindowCommand(window, c.index, direct);
            // Through the placement a hidden window takes on the state without being shown.
            EXPECT_EQ(IsWindowVisible(window) != 0, c.visible && direct) << c.index << " " << direct;
            EXPECT_EQ(IsIconic(window) != 0, c.iconic) << c.index << " " << direct;
            EXPECT_EQ(IsZoomed(window) != 0, c.zoomed) << c.index << " " << direct;
        }
    // 12 and -1 lie just outside the accepted indices and are refused on the direct path and
    // through the placement alike.
    EXPECT_FALSE(platformApi->showWindowCommand(window, 12, true));
    EXPECT_FALSE(platformApi->showWindowCommand(window, -1, false));
}

TEST_F(PlatformApiTest, DesktopWindowManager) {
    HWND window = create(0, 0, 0, 0, 10, 10);
    bool enabled = false;
    int32_t dark = 1;
    EXPECT_EQ(dwmIsCompositionEnabled(enabled), S_OK);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(dwmSetWindowAttribute(window, 20, &dark, sizeof dark), S_OK);
    EXPECT_EQ(windowAttribute(window, 20).size(), 4u);
    // Two different calls have loaded the library once; it stays loaded until finishPlatformApi
    // releases it.
    EXPECT_EQ(libraryLoadCount(u"dwmapi"), 1);
    finishPlatformApi();
    EXPECT_EQ(libraryLoadCount(u"dwmapi"), 0);

    // Hidden only after the release above, so that the next call has to look for the library
    // again. Without it the wrappers answer E_NOTIMPL and leave the window untouched.
    setLibraryHidden(u"dwmapi.dll", true);
    EXPECT_EQ(dwmIsCompositionEnabled(enabled), E_NOTIMPL);
    EXPECT_EQ(dwmSetWindowAttribute(window, 19, &dark, sizeof dark), E_NOTIMPL);
    EXPECT_TRUE(windowAttribute(window, 19).empty());
    finishPlatformApi();

    setLibraryHidden(u"dwmapi.dll", false);
    // One missing procedure fails alone: the composition query from the same library still works.
    setProcedureHidden(u"dwmapi.dll", "DwmSetWindowAttribute", true);
    EXPECT_EQ(dwmSetWindowAttribute(window, 19, &dark, sizeof dark), E_NOTIMPL);
    EXPECT_EQ(dwmIsCompositionEnabled(enabled), S_OK);
}

TEST_F(PlatformApiTest, Direct3DThunkForwardsVersionAndAnswer) {
    setD3D9Backend(std::make_shared<d3d9::NullBackend>());
    IDirect3D9Ex* direct3D = nullptr;
    // The debug bit is part of the version argument and must be accepted along with it. Release
    // returning 0 below shows that the caller got the only reference.
    ASSERT_EQ(createD3D9ExThunk(D3D_SDK_VERSION | D3D_SDK_DEBUG_BIT, &direct3D), D3D_OK);
    ASSERT_NE(direct3D, nullptr);
    EXPECT_EQ(direct3D->GetAdapterCount(), 1u);
    EXPECT_EQ(direct3D->Release(), 0u);
    // A system without Direct3D 9Ex: no interface, and the system's answer passed on.
    failNextD3D9Call("Direct3DCreate9Ex", D3DERR_NOTAVAILABLE);
    // A non-null start value proves that the thunk itself clears the pointer on failure.
    direct3D = reinterpret_cast<IDirect3D9Ex*>(1);
    EXPECT_EQ(createD3D9ExThunk(D3D_SDK_VERSION, &direct3D), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3D, nullptr);
    // D3D_SDK_VERSION is 32, so 31 is refused, which shows that the caller's version is passed on.
    EXPECT_EQ(createD3D9ExThunk(31, &direct3D), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3D, nullptr);
}

TEST_F(PlatformApiTest, MainThreadIsTheModuleStarter) {
    // Holds because the module start and the tests run on the same thread.
    EXPECT_EQ(mainThreadId, GetCurrentThreadId());
}

} // namespace
} // namespace zt

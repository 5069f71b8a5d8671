#pragma once
// The one replaceable table through which the platform layer and the toolkit call the window
// system. A replacement class derived from PlatformApi sees or redirects every window creation,
// message call and window query without the callers knowing. Beside it: the main thread's id,
// the desktop window manager's entry points, bound when first used, and the Direct3D 9Ex entry.
#include <cstdint>

#include "foundation/core/types.h"
#include "host/d3d9/interfaces.h"
#include "host/winsys/types.h"

namespace zt {

struct WindowCreateParams {
    String className;
    String title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    host::HWND parent = 0;
};

class PlatformApi {
public:
    virtual ~PlatformApi() = default;

    virtual char16_t* allocWideBuffer(std::size_t count);
    // Null for an empty text; otherwise a new buffer with the text and its terminating zero.
    virtual char16_t* copyToWideBuffer(const String& text);
    // A negative length reads up to the terminating zero; null gives an empty text.
    virtual void textFromWideBuffer(String& text, const char16_t* buffer, int32_t length);
    virtual void freeWideBuffer(char16_t* buffer);
    virtual host::ATOM registerClass(const host::WNDCLASSEXW& record);
    virtual bool unregisterClass(const String& className, host::HINSTANCE instance);
    virtual host::HWND createWindow(const WindowCreateParams& params, void* creationParam);
    virtual bool destroyWindow(host::HWND window);
    // Show indices 0 hide, 11 show normally, 6 maximised, 7 minimised, 10 show without
    // activation (showCommandOfIndex). Direct shows at once; otherwise the placement's show
    // command is replaced, so that a hidden window takes on the state without being shown.
    virtual bool showWindowCommand(host::HWND window, int32_t showIndex, bool direct);
    virtual host::LRESULT callWindowProc(host::WNDPROC procedure, host::HWND window, host::UINT message,
                                         host::WPARAM wParam, host::LPARAM lParam);
    virtual host::LRESULT defWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam,
                                        host::LPARAM lParam);
    // False for the quit message.
    virtual bool getMessage(host::MSG& message, host::HWND window, host::UINT first, host::UINT last);
    virtual bool peekMessage(host::MSG& message, host::HWND window, host::UINT first, host::UINT last, bool remove);
    virtual bool postMessage(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);
    virtual host::LRESULT sendMessage(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);
    // A send that does not wait for the receiver.
    virtual bool notifyMessage(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);
    virtual bool translateMessage(const host::MSG& message);
    virtual host::LRESULT dispatchMessage(const host::MSG& message);
    virtual void getWindowText(String& text, host::HWND window);
    virtual bool setWindowText(host::HWND window, const String& text);
    virtual host::LONG_PTR getWindowLongPtr(host::HWND window, int32_t index);
    virtual host::LONG_PTR setWindowLongPtr(host::HWND window, int32_t index, host::LONG_PTR value);
    // The restored rectangle of a minimised window; a child's in its parent's client coordinates.
    virtual void getWindowRectNormal(host::RECT& rect, host::HWND window);
    virtual int32_t messageBox(host::HWND window, const String& text, const String& caption, uint32_t flags);
    virtual host::UINT registerWindowMessage(const String& name);
};

// The class in use; the default one from the module start on, never null afterwards.
extern PlatformApi* platformApi;
PlatformApi& defaultPlatformApi();
// The thread that started the module.
extern uint32_t mainThreadId;

// The show command behind a show index; -1 for an index outside the table.
int32_t showCommandOfIndex(int32_t showIndex);

// A plain window procedure forwarding to platformApi's default procedure.
host::LRESULT defWindowProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);

// E_NOTIMPL without the desktop window manager or the entry point.
host::HRESULT dwmIsCompositionEnabled(bool& enabled);
host::HRESULT dwmSetWindowAttribute(host::HWND window, uint32_t attribute, const void* data, uint32_t size);

// Forwards both arguments unchanged to Direct3DCreate9Ex, the one entry point taken from the
// Direct3D 9 library; the GPU start-up check calls it.
host::HRESULT createD3D9ExThunk(uint32_t sdkVersion, host::IDirect3D9Ex** direct3D);

void initPlatformApi();
// Module end: lets go of the desktop window manager library and the entry points bound from it.
void finishPlatformApi();

} // namespace zt

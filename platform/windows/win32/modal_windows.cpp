// Showing a backend window modally: its owner's window owns it and is disabled until it is
// hidden, and gets the activation back afterwards.
#include "host/kernel/thread.h"
#include "host/winsys/windows.h"
#include "platform/loop/application.h"
#include "platform/system/platform_api.h"
#include "platform/windows/win32/win32_window_backend.h"

namespace zt {

using namespace host;

namespace {

constexpr uint32_t modalPollMs = 1;

// Runs f, then (also when it raises) after.
template <typename F, typename After> void finally(F f, After after) {
    try {
        f();
    } catch (...) {
        after();
        throw;
    }
    after();
}

// Shows the window and handles the program's messages until it is hidden again or the
// application ends; nothing when the owner shows a modal window already.
void modalWaitWhileVisible(WindowBackend* backend, WindowBackend* ownerBackend) {
    if (ownerBackend && ownerBackend->modalChild()) return;
    if (ownerBackend) ownerBackend->setModalChild(backend);
    finally(
        [&] {
            NativeWindow* window = backend->owner();
            window->setVisibleState(true);
            while (window->visible() && guiApplication && !guiApplication->isTerminated()) {
                guiApplication->processMessages();
                Sleep(modalPollMs);
            }
        },
        [&] {
            if (!ownerBackend) return;
            ownerBackend->setModalChild(nullptr);
            if (ownerBackend->hasWindow()) ownerBackend->activate();
        });
}

} // namespace

void Win32WindowBackend::runModal(WindowBackend* ownerBackend) {
    if (const HWND captured = GetCapture()) platformApi->sendMessage(captured, WM_CANCELMODE, 0, 0);
    auto* owner32 = dynamic_cast<Win32WindowBackend*>(ownerBackend);
    if (!owner32) {
        modalWaitWhileVisible(this, ownerBackend);
        return;
    }
    WindowBackend* rememberedOwner = modalOwner_;
    modalOwner_ = owner32;
    const HWND ownerWindow = owner32->window_;
    finally(
        [&] {
            // Made again, the window is owned by the owner's.
            recreate();
            EnableWindow(ownerWindow, FALSE);
            modalWaitWhileVisible(this, owner32);
        },
        [&] {
            EnableWindow(ownerWindow, TRUE);
            modalOwner_ = rememberedOwner;
        });
}

} // namespace zt

#pragma once
// OffscreenViewport: a window subject backed by a hidden tool window of a given size, for drawing
// that is never shown on screen. Its targets always use an additional swap chain.
#include "platform/windows/viewport_subject.h"

namespace zt {

class HiddenToolWindow;

class OffscreenViewport : public ViewportSubject {
public:
    static Ref<OffscreenViewport> create(int32_t width, int32_t height);
    // A new, non-empty size moves the hidden window and updates the subject.
    void setSize(int32_t width, int32_t height);
    HiddenToolWindow* hiddenWindow() const { return hidden_; }

protected:
    OffscreenViewport();
    void teardown() override;

private:
    HiddenToolWindow* hidden_ = nullptr;
};

} // namespace zt

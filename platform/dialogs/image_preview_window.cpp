/*
 * A picture file is decoded once and kept in picture_; painting scales it to the client area on
 * demand and keeps the result in rendered_ until the size or the picture changes. Paint messages
 * draw from that cached section, and the window is never erased, because paint covers the whole
 * area itself. The label borrows the system STATIC class and adds a click callback on top of it,
 * while the panel is a bare window that the preview builds on.
 */
#include "platform/dialogs/image_preview_window.h"

#include <cstdlib>
#include <utility>

#include "drawing/transform/fitted_picture.h"
#include "foundation/core/errors.h"
#include "host/gdi/brushes.h"
#include "host/gdi/cursors.h"
#include "host/gdi/window_painting.h"
#include "host/shell/dialogs/dialog_constants.h"
#include "host/winsys/libraries.h"
#include "host/winsys/painting.h"
#include "host/winsys/pointer.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/windows.h"

namespace zt {

using namespace host;

namespace {

constexpr int32_t labelWidth = 31;
constexpr int32_t labelHeight = 13;

// The system colour is laid out as 0x00BBGGRR, so the result lists blue, then green, then red:
// 0x00C8D0D4 gives 0xC8, 0xD0, 0xD4.
RgbTriple buttonFace() {
    const DWORD color = GetSysColor(COLOR_BTNFACE);
    return {static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color)};
}

// FillRect leaves out the right and bottom edges, so bands that share a coordinate meet without
// overlapping. The system colour brush belongs to the system and must not be deleted.
void fill(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const RECT band{left, top, right, bottom};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
}

} // namespace

void PreviewLabelWindow::defaultCreateParams(HostedWindowParams& out) {
    HostedWindow::defaultCreateParams(out);
    out.width = labelWidth;
    out.height = labelHeight;
    out.exStyle |= WS_EX_TRANSPARENT;
}

void PreviewLabelWindow::classDescription(WNDCLASSEXW& out) {
    WNDCLASSW system{};
    if (!GetClassInfoW(0, dialogClassNames.staticControl, &system) &&
        !GetClassInfoW(GetModuleHandleW(nullptr), dialogClassNames.staticControl, &system))
        raiseLastOSError();
    out.style = system.style;
    // The STATIC procedure keeps its own data in the extra window bytes, so this procedure and
    // cbWndExtra have to be copied together.
    out.lpfnWndProc = system.lpfnWndProc;
    out.cbClsExtra = system.cbClsExtra;
    out.cbWndExtra = system.cbWndExtra;
    out.hIcon = system.hIcon;
    out.hCursor = system.hCursor;
    out.hbrBackground = system.hbrBackground;
}

LRESULT PreviewLabelWindow::handleMessage(RoutedMessage& message) {
    // A non-zero answer tells the system that the background is done, so it paints nothing behind
    // the text.
    if (message.message == WM_ERASEBKGND) return 1;
    const LRESULT result = HostedWindow::handleMessage(message);
    // The capture is tested after the base class has handled the message, so the click counts only
    // if the label still holds it then. The last test stops a null handle from matching a null
    // capture.
    if (message.message == WM_LBUTTONUP && GetCapture() == handle() && handle()) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(handle(), &cursor);
        RECT client{};
        GetClientRect(handle(), &client);
        // Right and bottom are exclusive: at the default size, x from 0 to 30 and y from 0 to 12
        // count as inside.
        const bool inside =
            cursor.x >= client.left && cursor.x < client.right && cursor.y >= client.top && cursor.y < client.bottom;
        if (inside && clicked.function) clicked.function(clicked.data);
    }
    return result;
}

void PreviewPanelWindow::classDescription(WNDCLASSEXW& out) {
    out.style = CS_DBLCLKS;
    out.lpfnWndProc = DefWindowProcW;
    out.hCursor = LoadCursorW(0, reinterpret_cast<const char16_t*>(IDC_ARROW));
    out.hbrBackground = 0;
}

bool ImagePreviewWindow::setFile(const String& path) {
    // Clearing first means that a failed load leaves an empty preview, not the previous picture.
    clear();
    // detach passes the reference to picture_, which clear later frees.
    picture_ = loadImageFromFile(path).detach();
    return picture_ != nullptr;
}

void ImagePreviewWindow::clear() {
    RefCountedObject::free(std::exchange(picture_, nullptr));
    RefCountedObject::free(std::exchange(rendered_, nullptr));
    if (handle()) InvalidateRect(handle(), nullptr, FALSE);
}

void ImagePreviewWindow::teardown() {
    clear();
    PreviewPanelWindow::teardown();
}

void ImagePreviewWindow::paint() {
    const HWND window = handle();
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(window, &ps);
    struct EndsPaint {
        HWND window;
        PAINTSTRUCT* ps;
        ~EndsPaint() { EndPaint(window, ps); }
    } ends{window, &ps};
    RECT client{};
    GetClientRect(window, &client);
    const int32_t w = client.right - client.left;
    const int32_t h = client.bottom - client.top;
    // The scaled section is made on the first paint after a change. If rendering yields nothing,
    // rendered_ stays null, the background is painted and the next paint tries again.
    if (picture_ && w > 0 && h > 0 && !rendered_)
        rendered_ = renderImageToDib(picture_, w, h, buttonFace(), true, true).detach();
    if (!rendered_) {
        FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    const int32_t dw = rendered_->width();
    // The sign of a DIB's height only tells the row order, so the absolute value is used for
    // layout.
    const int32_t dh = std::abs(rendered_->height());
    int32_t x = client.left;
    int32_t y = client.top;
    // With a client of 160 x 201 and a section of 160 x 120, y is 40: the upper band covers rows 0
    // to 39 and the lower one rows 160 to 200.
    if (dh < h) {
        y = client.top + (h - dh) / 2;
        fill(dc, client.left, client.top, client.right, y);
        fill(dc, client.left, y + dh, client.right, client.bottom);
    }
    if (dw < w) {
        x = client.left + (w - dw) / 2;
        // The side bands span only the picture's rows, since the bands above and below already
        // cover the corners. No pixel is painted twice, which avoids flicker.
        fill(dc, client.left, y, x, y + dh);
        fill(dc, x + dw, y, client.right, y + dh);
    }
    rendered_->drawTo(dc, x, y, dw, dh, 0, 0);
}

LRESULT ImagePreviewWindow::handleMessage(RoutedMessage& message) {
    switch (message.message) {
    case WM_SIZE:
        // Only the scaled copy is dropped; picture_ stays, so a resize scales again without
        // reading the file.
        RefCountedObject::free(std::exchange(rendered_, nullptr));
        InvalidateRect(message.window, nullptr, FALSE);
        return PreviewPanelWindow::handleMessage(message);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    default:
        return PreviewPanelWindow::handleMessage(message);
    }
}

} // namespace zt

/*
 * Paints and serves a text label. The window's GWLP_USERDATA slot holds the font handle:
 * WM_SETFONT stores it, WM_GETFONT returns it and paintLabel selects it, while the text stays with
 * DefWindowProcW. Changes only invalidate the window; the drawing happens at the next WM_PAINT,
 * off screen and then in one copy.
 */
#include "host/shell/dialogs/static_control.h"

#include <string>

#include "host/gdi/brushes.h"
#include "host/gdi/window_painting.h"
#include "host/winsys/painting.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/windows.h"

namespace host {

namespace {

void paintLabel(HWND window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    if (!dc) return;
    RECT client{};
    GetClientRect(window, &client);
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    // An empty client area needs no bitmap; EndPaint still runs below and ends the paint.
    const HDC memory = width > 0 && height > 0 ? CreateCompatibleDC(dc) : 0;
    if (memory) {
        const HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        FillRect(memory, &client, GetSysColorBrush(COLOR_BTNFACE));
        const auto font = static_cast<HGDIOBJ>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Without a font set, the text is drawn in the context's own font and nothing is restored
        // below.
        const HGDIOBJ oldFont = font ? SelectObject(memory, font) : 0;
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, GetSysColor(COLOR_BTNTEXT));
        // One unit more for the terminator: "OK" takes a buffer of three, GetWindowTextW returns
        // two and the text is cut to that.
        std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int32_t>(text.size()))));
        ExtTextOutW(memory, 0, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        if (oldFont) SelectObject(memory, oldFont);
        // The bitmap is selected out before it is deleted, as GDI objects must not be deleted
        // while a context holds them.
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(window, &paint);
}

} // namespace

LRESULT staticControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintLabel(window);
        return 0;
    case WM_SETFONT:
        SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
        if (lParam) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(window, GWLP_USERDATA);
    case WM_SETTEXT: {
        // The text is stored first so that the repaint shows the new one.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace host

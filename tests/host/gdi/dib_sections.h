#pragma once
// DIB sections for the GDI tests, made from a size, a bit count and an optional colour table.
#include <algorithm>
#include <vector>

#include "host/gdi/gdi.h"

namespace host::test {

// A DIB section of width x height (negative: top-down) selected into its own memory context.
struct Section {
    BITMAPINFO256 info{};
    HBITMAP bitmap = 0;
    HDC dc = 0;
    uint8_t* bits = nullptr;

    Section(int32_t width, int32_t height, int32_t bitCount, const std::vector<RGBQUAD>& palette = {}) {
        info.bmiHeader = {40, width, height, 1, static_cast<WORD>(bitCount), BI_RGB, 0, 0, 0, 0, 0};
        std::copy_n(palette.begin(), std::min<std::size_t>(palette.size(), 256), info.bmiColors);
        void* memory = nullptr;
        bitmap = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &memory, 0, 0);
        bits = static_cast<uint8_t*>(memory);
        dc = CreateCompatibleDC(0);
        SelectObject(dc, bitmap);
    }
    ~Section() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
};

} // namespace host::test

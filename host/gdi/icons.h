#pragma once
// Icons taken out of files and drawn into device contexts: ExtractIconExW reads executables and
// libraries through the installed ModuleResourceReader (as data, never as code) and icon files
// through the IconFileReader; DrawIconEx draws an icon as the system does, an icon with alpha
// blended over the target, one without through its two masks.
#include <cstdint>

#include "host/gdi/cursors.h"

namespace host {

// The sizes of the icons ExtractIconExW gives: the system's large and small icons.
constexpr int32_t largeIconSize = 32;
constexpr int32_t smallIconSize = 16;

constexpr UINT DI_MASK = 1;
constexpr UINT DI_IMAGE = 2;
constexpr UINT DI_NORMAL = 3;

// index 0 and up: icons from that ordinal on (count of them at most); a negative index: the one
// group with the id -index. An icon file holds one icon, at index 0. Each extracted icon fills
// large and small where given (largeIconSize and smallIconSize pixels). Answers how many came;
// with index -1 and neither array, the number the file holds. 0 for a file that cannot be read.
UINT ExtractIconExW(const char16_t* file, int32_t index, HICON* large, HICON* small, UINT count);

// Draws the icon at (x, y), stretched by nearest neighbour to width x height (0: the icon's
// own). An icon with alpha is blended premultiplied over the target: a 32-bit target's alpha
// becomes icon alpha + target alpha x (255 - icon alpha) / 255, so a zero target takes the
// icon's alpha. One without alpha ANDs its mask into the target and XORs its colour over it,
// leaving the target's alpha alone. Only DI_NORMAL, without a flicker-free brush (ERROR_INVALID_FLAGS,
// ERROR_INVALID_PARAMETER otherwise); drawing reaches only the clip box.
BOOL DrawIconEx(HDC dc, int32_t x, int32_t y, HICON icon, int32_t width, int32_t height, UINT step,
                HBRUSH flickerFreeBrush, UINT flags);

} // namespace host

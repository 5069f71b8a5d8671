#pragma once
// Cursor ids and the cursors behind them: the system's standard cursors, and custom cursors
// loaded from files, from the program's resources or made from pictures, each with an id from
// 1000 on. Main thread only.
#include <cstdint>

#include "foundation/core/types.h"
#include "host/winsys/types.h"
#include "imaging/pictures/image.h"

namespace zt {

// Cursor ids: -1 none, 0 (and unknown ids) the arrow, then the standard ones.
constexpr int32_t cursorNone = -1;
constexpr int32_t cursorArrow = 0;
constexpr int32_t cursorSizeWE = 1;
constexpr int32_t cursorSizeNS = 2;
constexpr int32_t cursorIBeam = 3;
constexpr int32_t cursorHand = 4;
constexpr int32_t cursorCross = 5;
constexpr int32_t cursorSizeNESW = 6;
constexpr int32_t cursorSizeNWSE = 7;
constexpr int32_t cursorSizeAll = 8;
constexpr int32_t cursorWait = 9;
constexpr int32_t firstCustomCursor = 1000;

// What other subsystems call; both answer 0 until the cursor module starts.
using CursorByNameHook = int32_t (*)(const String& name);
using CursorFromImageHook = int32_t (*)(Image* image, host::POINT hotSpot);
extern CursorByNameHook cursorByNameHook;
extern CursorFromImageHook cursorFromImageHook;

// The id of a cursor file, or of a cursor of the program's resources for "@" and its name;
// loaded once, remembered by name. 0 when it cannot be loaded (nothing is remembered then).
int32_t registerCursor(const String& name);
// A cursor of the picture with that hot spot, owned by the table; 0 when it cannot be made.
int32_t cursorFromImage(Image* image, host::POINT hotSpot);
// The handle of an id: a custom cursor's, none for -1, else a shared standard cursor (the
// arrow for ids it does not know, custom ids past the table among them).
host::HCURSOR standardCursor(int32_t id);
// Shows the id's cursor: true when it is already shown, or when it replaced a cursor.
bool applyCursor(int32_t id);
// Has the window under the pointer, when it is the calling thread's, apply its cursor again.
void refreshCursor();

// Installs the hooks and the icon-file reader of the window system; the end destroys the
// owned cursors and forgets every custom one.
void startCursorModule();
void stopCursorModule();

} // namespace zt

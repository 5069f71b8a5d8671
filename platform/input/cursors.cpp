/*
 * Gives cursors small integer ids and turns those ids back into handles. Loaded cursors and
 * cursors made from pictures go into one table through addCustomCursor, and an id is the position
 * in that table plus firstCustomCursor. Entries are not removed one by one, so an id stays good
 * until stopCursorModule empties the table. applyCursor looks a handle up and shows it, while
 * refreshCursor makes the window under the pointer choose again. Other subsystems reach the two
 * creating functions through hooks that the start installs.
 */
#include "platform/input/cursors.h"

#include <new>
#include <vector>

#include "foundation/containers/hash_map.h"
#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/text/utf16.h"
#include "host/gdi/cursors.h"
#include "host/kernel/resources.h"
#include "host/winsys/libraries.h"
#include "host/winsys/pointer.h"
#include "host/winsys/windows.h"
#include "imaging/pictures/dib_section.h"
#include "platform/input/icon_file_decoder.h"
#include "platform/system/platform_api.h"

namespace zt {

using namespace host;

namespace {

int32_t noCursorByName(const String&) {
    return 0;
}

int32_t noCursorFromImage(Image*, POINT) {
    return 0;
}

struct CustomCursor {
    HCURSOR handle = 0;
    // Set for cursors made from pictures, which the stop destroys; loaded ones are left alone.
    bool owned = false;
};

constexpr std::size_t firstCapacity = 16;

struct CustomCursors {
    std::vector<CustomCursor> table;
    // UTF-8 names to ids. Cursors made from pictures have no name and do not appear here.
    StringIntMap byName;
};

CustomCursors& customCursors() {
    static CustomCursors c;
    return c;
}

IconFileDecoder iconFileDecoder;
IconFileReader* previousReader = nullptr;

int32_t addCustomCursor(HCURSOR handle, bool owned) {
    std::vector<CustomCursor>& table = customCursors().table;
    // The table grows by hand, to 16, 32, 64 and so on, so that push_back below finds room and a
    // lack of memory shows up at the reserve alone.
    if (table.size() == table.capacity()) {
        try {
            table.reserve(table.empty() ? firstCapacity : table.capacity() * 2);
        } catch (const std::bad_alloc&) {
            ZT_FAIL("the custom cursor table cannot grow");
        }
    }
    table.push_back({handle, owned});
    // Counted after the push: the first entry makes the size 1 and gets 1000 + 1 - 1 = 1000.
    return firstCustomCursor + static_cast<int32_t>(table.size()) - 1;
}

uintptr_t standardCursorId(int32_t id) {
    switch (id) {
    case cursorSizeWE:
        return IDC_SIZEWE;
    case cursorSizeNS:
        return IDC_SIZENS;
    case cursorIBeam:
        return IDC_IBEAM;
    case cursorHand:
        return IDC_HAND;
    case cursorCross:
        return IDC_CROSS;
    case cursorSizeNESW:
        return IDC_SIZENESW;
    case cursorSizeNWSE:
        return IDC_SIZENWSE;
    case cursorSizeAll:
        return IDC_SIZEALL;
    case cursorWait:
        return IDC_WAIT;
    default:
        return IDC_ARROW;
    }
}

} // namespace

CursorByNameHook cursorByNameHook = noCursorByName;
CursorFromImageHook cursorFromImageHook = noCursorFromImage;

int32_t registerCursor(const String& name) {
    CustomCursors& c = customCursors();
    const AnsiString key = utf16ToUtf8(name);
    // 0 can stand for "not found" because custom ids start at 1000.
    if (int32_t id = c.byName.get(key, 0)) return id;
    HCURSOR handle = 0;
    // A lone "@" has no resource name after it and is taken as a file name.
    if (name.size() > 1 && name[0] == u'@')
        handle = LoadCursorW(GetModuleHandleW(nullptr), name.substr(1).c_str());
    else
        handle = LoadImageW(0, name.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_SHARED);
    if (!handle) return 0;
    const int32_t id = addCustomCursor(handle, false);
    c.byName.set(key, id);
    return id;
}

int32_t cursorFromImage(Image* image, POINT hotSpot) {
    if (!image) return 0;
    HCURSOR handle = 0;
    try {
        Ref<DibImage> dib = createDibImage(image->width(), image->height(), 32);
        dib->copyImage(image);
        const HBITMAP bitmap = dib->dib()->bitmap();
        // FALSE asks for a cursor, for which the hot spot counts. CreateIconIndirect copies the
        // bitmaps it is given, so the picture's section may be freed at the end of the block.
        const ICONINFO info{FALSE, static_cast<DWORD>(hotSpot.x), static_cast<DWORD>(hotSpot.y), bitmap, bitmap};
        handle = CreateIconIndirect(&info);
    } catch (const Exception&) {
        // A section the system cannot make.
    } catch (const std::bad_alloc&) {
        // A picture over the size cap.
    }
    // After either exception the handle is still 0, so nothing enters the table.
    return handle ? addCustomCursor(handle, true) : 0;
}

HCURSOR standardCursor(int32_t id) {
    const std::vector<CustomCursor>& table = customCursors().table;
    // The lower bound is tested first, which keeps the difference from going negative. Id 1002
    // reads entry 2; with fewer than three entries it falls through to the arrow.
    if (id >= firstCustomCursor && id - firstCustomCursor < static_cast<int32_t>(table.size()))
        return table[static_cast<std::size_t>(id - firstCustomCursor)].handle;
    // Without this test -1 would reach the default of standardCursorId and bring up the arrow.
    if (id == cursorNone) return 0;
    return LoadImageW(0, MAKEINTRESOURCEW(static_cast<uint16_t>(standardCursorId(id))), IMAGE_CURSOR, 0, 0, LR_SHARED);
}

bool applyCursor(int32_t id) {
    const HCURSOR cursor = standardCursor(id);
    if (cursor == GetCursor()) return true;
    // A null handle for any other id is a failed load; the cursor on screen stays as it is.
    if (!cursor && id != cursorNone) return false;
    // SetCursor returns the cursor it replaced, so the answer is false when none was shown before.
    return SetCursor(cursor) != 0;
}

void refreshCursor() {
    POINT point{};
    if (!GetCursorPos(&point)) return;
    const HWND window = WindowFromPoint(point);
    // Windows of other threads are left out, so the two messages below are not sent across
    // threads.
    if (!window || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return;
    const LRESULT hit = platformApi->sendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    // WM_SETCURSOR takes the hit code in the low word alone. A negative code such as -2 becomes
    // 0xFFFE and leaves the high word, the mouse message, at 0.
    platformApi->sendMessage(window, WM_SETCURSOR, window, LOWORD(static_cast<uint64_t>(hit)));
}

void startCursorModule() {
    cursorByNameHook = registerCursor;
    cursorFromImageHook = cursorFromImage;
    // Kept so that the stop can put back the reader that was there before.
    previousReader = setIconFileReader(&iconFileDecoder);
}

void stopCursorModule() {
    setIconFileReader(previousReader);
    previousReader = nullptr;
    cursorByNameHook = noCursorByName;
    cursorFromImageHook = noCursorFromImage;
    CustomCursors& c = customCursors();
    for (const CustomCursor& cursor : c.table)
        if (cursor.owned) DestroyCursor(cursor.handle);
    // Table and names must be emptied together: a name left behind would give an id with no entry.
    // The next start counts from 1000 again.
    c.table = {};
    c.byName.reset();
}

} // namespace zt

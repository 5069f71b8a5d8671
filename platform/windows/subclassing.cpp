/*
 * Replaces window procedures with one shared procedure and keeps a record for each subclassed
 * window in a list without a lock, so subclassing and undoing are asserted to run on the main
 * thread. The shared procedure looks up the record by window and calls its handler, or the saved
 * procedure once the handler is cleared. A record ends through releaseRecord, on undoing or on
 * WM_DESTROY, or at module end.
 */
#include "platform/windows/subclassing.h"

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "host/winsys/windows.h"
#include "platform/loop/linked_list.h"
#include "platform/system/platform_api.h"

namespace zt {

using namespace host;

namespace {

class SubclassRecord : public RefCountedObject {
public:
    SubclassRecord* next = nullptr;
    HWND window = 0;
    RouteHandler handler; // cleared once the window is being destroyed
    WNDPROC savedProcedure = nullptr;
};

SubclassRecord* records = nullptr;

SubclassRecord* findRecord(HWND window) {
    for (SubclassRecord* r = records; r; r = r->next)
        if (r->window == window) return r;
    return nullptr;
}

bool isListed(const SubclassRecord* record) {
    for (SubclassRecord* r = records; r; r = r->next)
        if (r == record) return true;
    return false;
}

bool isMainThread() {
    return GetCurrentThreadId() == mainThreadId;
}

// Puts the saved procedure back and frees the record, unless foreign code has subclassed the
// still existing window over ours: then the record stays and keeps forwarding.
void releaseRecord(SubclassRecord* record) {
    const HWND window = record->window;
    const bool exists = IsWindow(window);
    if (exists &&
        platformApi->getWindowLongPtr(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(subclassedWindowProc))
        return;
    // A window that no longer exists has no procedure to restore; its record is just unlisted and
    // freed.
    if (exists) platformApi->setWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->savedProcedure));
    linkedListRemove(record, records);
    record->free();
}

} // namespace

WNDPROC subclassWindow(HWND window, RouteHandler handler) {
    ZT_ASSERT(isMainThread(), "windows are subclassed on the main thread");
    ZT_ASSERT(IsWindow(window), "subclassing a window that does not exist");
    auto* record = new SubclassRecord;
    record->window = window;
    record->handler = handler;
    // The record is listed before the procedure is replaced, so that a message reaching the shared
    // procedure finds it.
    linkedListPush(record, records);
    record->savedProcedure = reinterpret_cast<WNDPROC>(
        platformApi->setWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassedWindowProc)));
    return record->savedProcedure;
}

void unsubclassWindow(HWND window, RouteHandler handler, WNDPROC savedProcedure) {
    ZT_ASSERT(isMainThread(), "windows are unsubclassed on the main thread");
    ZT_ASSERT(savedProcedure != nullptr, "unsubclassing without the saved procedure");
    SubclassRecord* record = findRecord(window);
    if (!record) return;
    ZT_ASSERT(record->savedProcedure == savedProcedure, "unsubclassing with another saved procedure");
    // A record whose handler is already cleared is accepted with any handler: an earlier undoing
    // may have left it behind foreign code.
    ZT_ASSERT(!record->handler.function ||
                  (record->handler.function == handler.function && record->handler.data == handler.data),
              "unsubclassing with another handler");
    record->handler = {};
    releaseRecord(record);
}

LRESULT subclassedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SubclassRecord* record = findRecord(window);
    if (!record) return 0;
    // The handler may undo the subclassing itself; the record must outlive the call.
    Ref<SubclassRecord> keep = Ref<SubclassRecord>::share(record);
    LRESULT result = 0;
    if (record->handler.function) {
        RoutedMessage routed{window, message, wParam, lParam};
        result = record->handler.function(record->handler.data, routed);
        // Only WM_DESTROY goes on from here: the handler has seen its last message and is cleared,
        // so if the record has to stay, later messages take the forwarding branch.
        if (message != WM_DESTROY) return result;
        record->handler = {};
    } else if (record->savedProcedure) {
        result = platformApi->callWindowProc(record->savedProcedure, window, message, wParam, lParam);
    }
    // A handler that undid the subclassing has already unlisted the record, and releasing it again
    // would free it twice. In the forwarding branch this runs after each message, so a record left
    // behind goes as soon as the foreign procedure does.
    if (isListed(record)) releaseRecord(record);
    return result;
}

int32_t subclassRecordCount() {
    int32_t n = 0;
    for (SubclassRecord* r = records; r; r = r->next) ++n;
    return n;
}

void finishSubclassing() {
    while (SubclassRecord* r = records) {
        records = r->next;
        r->free();
    }
}

} // namespace zt

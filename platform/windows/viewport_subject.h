#pragma once
// Where something is shown: a ViewportSubject holds a rectangle, a scroll origin and a flag, and
// tells its ViewportObservers only when that description really changes. Render targets and
// window viewports derive from the subject; swap chains observe it. Observers are not owned: an
// observer that goes leaves its subject's list, a subject that goes leaves its observers without
// a subject.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "host/winsys/types.h"

namespace zt {

class ViewportObserver;

// What the subject calls when its viewport should be drawn again, with the object that asks.
struct RepaintRequest {
    void (*function)(void* data, RefCountedObject* asker) = nullptr;
    void* data = nullptr;
};

class ViewportSubject : public RefCountedObject {
public:
    static Ref<ViewportSubject> create(int32_t value);

    // Stores the three and tells every observer, in list order, unless nothing changed: two empty
    // rectangles count as equal.
    void update(const Rect& rectangle, PixelPoint origin, bool flag);
    // The rectangle's size at the origin.
    Rect visibleRect() const;

    const Rect& rectangle() const { return rectangle_; }
    PixelPoint origin() const { return origin_; }
    bool flag() const { return flag_; }
    int32_t value() const { return value_; }
    ObjectList* observers() const { return observers_; }
    // Objects of the subclasses, freed with the subject.
    ObjectList* attachedObjects() const { return attached_; }

    // The native window that shows the viewport; 0 for none.
    host::HWND windowHandle() const { return windowHandle_; }
    void setWindowHandle(host::HWND handle) { windowHandle_ = handle; }
    void setRepaintRequest(RepaintRequest request) { repaint_ = request; }
    // Calls the repaint request, when there is one.
    void requestRepaint(RefCountedObject* asker);
    // Whether the window showing the viewport is active; full-screen targets ask. The base is.
    virtual bool isActive() { return true; }

protected:
    explicit ViewportSubject(int32_t value);
    void teardown() override;

private:
    friend class ViewportObserver;

    ObjectList* observers_ = nullptr;
    bool flag_ = false;
    Rect rectangle_;
    PixelPoint origin_;
    int32_t value_;
    ObjectList* attached_ = nullptr;
    host::HWND windowHandle_ = 0;
    RepaintRequest repaint_;
};

class ViewportObserver : public RefCountedObject {
public:
    // Joins the subject's observers (none for a null subject).
    explicit ViewportObserver(ViewportSubject* subject);
    ViewportSubject* subject() const { return subject_; }

    // Whether the observer takes part in showing the viewport; the base always does.
    virtual bool isActive() { return true; }
    // The subject's description changed.
    virtual void viewportChanged() {}

protected:
    void teardown() override;

private:
    friend class ViewportSubject;
    ViewportSubject* subject_;
};

} // namespace zt

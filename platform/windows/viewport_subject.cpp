/*
 * Holds the description of a viewport and spreads its changes to observers. Subject and observer
 * point at each other without owning, so each teardown unhooks itself from the other side,
 * whichever goes first.
 */
#include "platform/windows/viewport_subject.h"

#include <vector>

namespace zt {

ViewportSubject::ViewportSubject(int32_t value)
    : observers_(new ObjectList)
    , value_(value)
    , attached_(new ObjectList) {}

Ref<ViewportSubject> ViewportSubject::create(int32_t value) {
    return Ref<ViewportSubject>::adopt(new ViewportSubject(value));
}

void ViewportSubject::update(const Rect& rectangle, PixelPoint origin, bool flag) {
    // An empty rectangle replacing another empty one is not even stored, so rectangle() keeps the
    // earlier values.
    if (sameRectOrBothEmpty(rectangle, rectangle_) && origin == origin_ && flag == flag_) return;
    rectangle_ = rectangle;
    origin_ = origin;
    flag_ = flag;
    // An observer may leave while the others hear of the change: only those still listed are told.
    std::vector<RefCountedObject*> told;
    for (int32_t i = 0; i < observers_->count(); ++i) told.push_back(observers_->get(i));
    // The pointers in the copy are not owned; each is used only after it is found in the live list
    // again.
    for (RefCountedObject* item : told)
        if (observers_->indexOf(item) >= 0) static_cast<ViewportObserver*>(item)->viewportChanged();
}

void ViewportSubject::requestRepaint(RefCountedObject* asker) {
    if (repaint_.function) repaint_.function(repaint_.data, asker);
}

Rect ViewportSubject::visibleRect() const {
    // A rectangle 300 wide and 200 high with the origin at (50, 20) gives {50, 20, 350, 220}.
    return {origin_.x, origin_.y, origin_.x + rectangle_.width(), origin_.y + rectangle_.height()};
}

void ViewportSubject::teardown() {
    attached_->clear();
    RefCountedObject::free(std::exchange(attached_, nullptr));
    // With the subject cleared, an observer's later teardown does not reach for the deleted list.
    for (int32_t i = 0; i < observers_->count(); ++i)
        static_cast<ViewportObserver*>(observers_->get(i))->subject_ = nullptr;
    RefCountedObject::free(std::exchange(observers_, nullptr));
    RefCountedObject::teardown();
}

ViewportObserver::ViewportObserver(ViewportSubject* subject)
    : subject_(subject) {
    if (subject_) subject_->observers_->add(this);
}

void ViewportObserver::teardown() {
    if (subject_) subject_->observers_->remove(this);
    subject_ = nullptr;
    RefCountedObject::teardown();
}

} // namespace zt

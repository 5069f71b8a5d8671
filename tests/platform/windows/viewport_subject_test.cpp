/*
 * Exercises a ViewportSubject and the observers that join it on construction and leave it when
 * freed. An update is compared with the stored rectangle, origin and flag, and a change that
 * counts is told to the observers in the order they joined. Each NamedObserver writes its name to
 * the shared list told, so the list shows both who heard and in which order. The later tests cover
 * lifetimes: an observer freed during a notification, a subject that goes before its observers,
 * and an observer without a subject.
 */
#include "platform/windows/viewport_subject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zt {
namespace {

std::vector<std::string> told;

class NamedObserver : public ViewportObserver {
public:
    NamedObserver(ViewportSubject* subject, std::string name)
        : ViewportObserver(subject)
        , name_(std::move(name)) {}
    void viewportChanged() override {
        told.push_back(name_);
        // The pointer is cleared before the free, so a second change cannot free the same observer
        // again. The leaver must be held by no Ref, as this call gives up its reference.
        if (leaver) RefCountedObject::free(std::exchange(leaver, nullptr));
    }
    // Freed by the first change this observer hears of.
    ViewportObserver* leaver = nullptr;

private:
    std::string name_;
};

class Viewports : public ::testing::Test {
protected:
    void SetUp() override { told.clear(); }
    Ref<ViewportSubject> subject = ViewportSubject::create(5);
};

TEST_F(Viewports, ObserversHearOfRealChangesInListOrder) {
    auto a = Ref<NamedObserver>::adopt(new NamedObserver(subject.get(), "a"));
    auto b = Ref<NamedObserver>::adopt(new NamedObserver(subject.get(), "b"));
    EXPECT_EQ(subject->value(), 5);
    subject->update({0, 0, 100, 50}, {10, 20}, false);
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b"}));
    struct Case {
        const char* what;
        Rect rectangle;
        PixelPoint origin;
        bool flag;
        bool tells;
    };
    // The rows build on each other: each is compared with the state the row before left, so their
    // order matters. {5,5,5,9} has width 0 and {7,3,2,1} has width -5; both are empty, and going
    // from one to the other tells nobody.
    const Case cases[] = {
        {"the same", {0, 0, 100, 50}, {10, 20}, false, false},
        {"a new rectangle", {0, 0, 100, 60}, {10, 20}, false, true},
        {"to an empty one", {5, 5, 5, 9}, {10, 20}, false, true},
        {"one empty to another", {7, 3, 2, 1}, {10, 20}, false, false},
        {"the origin of an empty one", {7, 3, 2, 1}, {11, 20}, false, true},
        {"the flag alone", {7, 3, 2, 1}, {11, 20}, true, true},
    };
    for (const Case& c : cases) {
        told.clear();
        subject->update(c.rectangle, c.origin, c.flag);
        // Two observers are listening, so one change adds two names.
        EXPECT_EQ(told.size(), c.tells ? 2u : 0u) << c.what;
    }
    // An empty rectangle keeps the coordinates it was given and is not reduced to zeros.
    EXPECT_EQ(subject->rectangle().left, 7);
    EXPECT_EQ(subject->origin().x, 11);
    EXPECT_TRUE(subject->flag());
}

TEST_F(Viewports, TheVisibleRectangleIsTheSizeAtTheOrigin) {
    // The rectangle is 100 wide (103 - 3) and 50 high (54 - 4). Placed at the origin (-10, 20) it
    // ends at 90 and 70.
    subject->update({3, 4, 103, 54}, {-10, 20}, false);
    Rect visible = subject->visibleRect();
    EXPECT_EQ(visible.left, -10);
    EXPECT_EQ(visible.top, 20);
    EXPECT_EQ(visible.right, 90);
    EXPECT_EQ(visible.bottom, 70);
}

TEST_F(Viewports, AnObserverThatGoesLeavesTheList) {
    // Kept as a plain pointer because the test frees it by hand; a Ref would release it a second
    // time.
    auto* a = new NamedObserver(subject.get(), "a");
    auto b = Ref<NamedObserver>::adopt(new NamedObserver(subject.get(), "b"));
    EXPECT_EQ(subject->observers()->count(), 2);
    a->free();
    EXPECT_EQ(subject->observers()->count(), 1);
    subject->update({0, 0, 1, 1}, {0, 0}, false);
    EXPECT_EQ(told, std::vector<std::string>{"b"});
}

TEST_F(Viewports, AnObserverFreedWhileOthersHearIsNotTold) {
    auto a = Ref<NamedObserver>::adopt(new NamedObserver(subject.get(), "a"));
    auto* b = new NamedObserver(subject.get(), "b");
    auto c = Ref<NamedObserver>::adopt(new NamedObserver(subject.get(), "c"));
    // The first observer frees the second while the list is being walked. The walk must neither
    // call the freed one nor skip the third.
    a->leaver = b;
    subject->update({0, 0, 1, 1}, {0, 0}, false);
    EXPECT_EQ(told, (std::vector<std::string>{"a", "c"}));
}

// Tells when it goes.
class Attachment : public RefCountedObject {
public:
    // The flag is written during teardown, so it must outlive the attachment.
    explicit Attachment(bool* gone)
        : gone_(gone) {}

protected:
    void teardown() override {
        *gone_ = true;
        RefCountedObject::teardown();
    }

private:
    bool* gone_;
};

TEST_F(Viewports, ASubjectThatGoesLeavesItsObserversWithoutAndFreesItsAttachments) {
    auto a = Ref<NamedObserver>::adopt(new NamedObserver(subject.get(), "a"));
    bool gone = false;
    // No reference is kept here, so the attachment's life depends on the subject's collection
    // alone.
    subject->attachedObjects()->add(new Attachment(&gone));
    EXPECT_EQ(a->subject(), subject.get());
    // This drops the only reference to the subject. Observers do not keep it alive, and their
    // pointer to it becomes null instead of dangling.
    subject.reset();
    EXPECT_TRUE(gone);
    EXPECT_EQ(a->subject(), nullptr);
}

TEST_F(Viewports, AnObserverWithoutSubjectJoinsNothing) {
    auto lone = Ref<NamedObserver>::adopt(new NamedObserver(nullptr, "lone"));
    EXPECT_EQ(lone->subject(), nullptr);
    EXPECT_TRUE(lone->isActive());
}

} // namespace
} // namespace zt

/*
 * Checks NativeWindow, its signals, its teardown and the list of live windows, with
 * FakeWindowBackend in the platform's place. A change takes one of two paths: a setter asks the
 * backend and, if refused, stores and signals the value itself, or the backend reports events,
 * which dispatchWindowEvents applies to the fields before it notifies. The fixture's SignalLog
 * records the signal ids in order. Loops call SetUp again for a new window, backend and log per
 * case, so a backend must be configured after that call. The window list and the backend factory
 * are global, so tests compare counts relatively and put the factory back.
 */
#include "platform/windows/native_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "tests/platform/windows/fake_window_backend.h"

namespace zt {
namespace {

using test::fakeBackend;
using test::FakeWindowBackend;
using test::SignalLog;

// Left, top, right, bottom as text, so that a failed comparison prints both rectangles.
std::string rectText(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A window whose bounds constraint keeps every size within 60 x 30, and which counts resizes.
class ConstrainedWindow : public NativeWindow {
public:
    ConstrainedWindow()
        : NativeWindow(FakeWindowBackend::setup) {}
    int32_t resizes = 0;
    // Left and top stay while right and bottom are pulled in: {10, 20, 110, 70} is 100 x 50 and
    // becomes {10, 20, 70, 50}. The initial 80 x 40 and the sizes reported by events do not pass
    // through here, as the dispatching cases show by keeping 100 x 50.
    void constrainBounds(Rect& rect) override {
        rect.right = rect.left + std::min(rect.width(), 60);
        rect.bottom = rect.top + std::min(rect.height(), 30);
    }
    void onResized() override { ++resizes; }
};

class NativeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // adopt takes over the reference that new hands out, so resetting this Ref is enough to
        // tear the window down.
        window = Ref<ConstrainedWindow>::adopt(new ConstrainedWindow);
        log = makeRef<SignalLog>();
        test::connectEventSignals(window.get(), log.get());
        // Must come after the assignment above: when SetUp runs again, that assignment tears down
        // the previous window, whose backend writes to this log.
        test::windowTeardownLog.clear();
    }
    // Looked up on each call, because a repeated SetUp replaces the window and its backend.
    FakeWindowBackend* backend() const { return fakeBackend(window.get()); }

    Ref<ConstrainedWindow> window;
    Ref<SignalLog> log;
};

// Fields that fill does not set keep the defaults of WindowEvent, and a kind without data needs no
// fill.
WindowEvent event(int32_t kind, const std::function<void(WindowEvent&)>& fill = {}) {
    WindowEvent e;
    e.kind = kind;
    if (fill) fill(e);
    return e;
}

// Carries a position only; the window keeps its size, so moving the initial 80 x 40 to 10,20 gives
// 10,20,90,60.
WindowEvent moved(int32_t x, int32_t y) {
    return event(windowMoved, [&](WindowEvent& e) { e.position = {x, y}; });
}

WindowEvent resized(int32_t width, int32_t height) {
    return event(windowResized, [&](WindowEvent& e) {
        e.width = width;
        e.height = height;
    });
}

WindowEvent titled(const String& title) {
    return event(windowTitleChanged, [&](WindowEvent& e) { e.title = title; });
}

TEST_F(NativeWindows, CreationState) {
    // The rectangle handed out by the fake's initialBounds. The values below are the starting
    // point of the later cases, which must differ from them to count as changes.
    EXPECT_EQ(rectText(window->bounds()), "0,0,80,40");
    EXPECT_EQ(window->cursorId(), 0);
    EXPECT_FALSE(window->visible());
    EXPECT_FALSE(window->topmost());
    EXPECT_EQ(window->placementState(), 0);
    EXPECT_EQ(window->windowType(), 1);
    EXPECT_EQ(window->options(), 7);
    EXPECT_FALSE(window->active());
    EXPECT_EQ(window->properties()->count(), 0);
    EXPECT_EQ(window->signals()->owner(), window.get());
    EXPECT_EQ(window->closeAction(), closeHides);
}

TEST_F(NativeWindows, DispatchingBatches) {
    struct Case {
        const char* name;
        std::vector<WindowEvent> batch;
        // The ids expected in order. A signal's id is one more than the kind of its event: kind 3
        // signals 4 and kind 13 signals 14.
        std::vector<int32_t> signals;
        std::function<void(NativeWindow&)> check;
    };
    // Events are applied from last to first but notified in batch order, and one that changes
    // nothing is not notified. For the resize then move, the move gives 10,20,90,60, the resize
    // then gives 10,20,110,70, and the signals are 8, 7. For the title and the current one, the
    // empty title is compared first, while the window's title is still empty, so it drops out and
    // only A signals; applied forwards, both would.
    const Case cases[] = {
        {"resize then move",
         {resized(100, 50), moved(10, 20)},
         {8, 7},
         [](NativeWindow& w) { EXPECT_EQ(rectText(w.bounds()), "10,20,110,70"); }},
        {"values equal to the window's",
         {resized(80, 40), moved(0, 0), titled(u""), event(windowDeactivated)},
         {},
         [](NativeWindow& w) { EXPECT_EQ(rectText(w.bounds()), "0,0,80,40"); }},
        // Applied from the last event to the first: the first one's value stays.
        {"two titles", {titled(u"A"), titled(u"B")}, {3, 3}, [](NativeWindow& w) { EXPECT_EQ(w.title(), u"A"); }},
        {"a title and the current one",
         {titled(u"A"), titled(u"")},
         {3},
         [](NativeWindow& w) { EXPECT_EQ(w.title(), u"A"); }},
        {"every other field",
         {event(windowActivated), event(windowCursorChanged, [](WindowEvent& e) { e.cursorId = 5; }),
          event(windowVisibilityChanged, [](WindowEvent& e) { e.visible = true; }),
          event(windowStandaloneChanged, [](WindowEvent& e) { e.standalone = true; }),
          event(windowTopmostChanged, [](WindowEvent& e) { e.topmost = true; }),
          event(windowPlacementChanged, [](WindowEvent& e) { e.placementState = 2; }),
          event(windowTypeChanged, [](WindowEvent& e) { e.windowType = 4; }),
          event(windowOptionsChanged, [](WindowEvent& e) { e.options = 1; })},
         {1, 5, 6, 9, 10, 11, 12, 13},
         [](NativeWindow& w) {
             // Each value differs from the one at creation, such as cursor 0 to 5, type 1 to 4 and
             // options 7 to 1, so none of the eight events drops out.
             EXPECT_TRUE(w.active());
             EXPECT_EQ(w.cursorId(), 5);
             EXPECT_TRUE(w.visible());
             EXPECT_TRUE(w.standalone());
             EXPECT_TRUE(w.topmost());
             EXPECT_EQ(w.placementState(), 2);
             EXPECT_EQ(w.windowType(), 4);
             EXPECT_EQ(w.options(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, since values left by the case before would turn events into
        // non-changes and swallow their signals.
        SetUp();
        dispatchWindowEvents(window.get(), c.batch.data(), static_cast<int32_t>(c.batch.size()));
        EXPECT_EQ(log->ids, c.signals);
        c.check(*window);
    }
}

TEST_F(NativeWindows, FieldsAreInPlaceBeforeTheFirstNotification) {
    class Observer : public SignalHandler {
    public:
        std::string seen;
        void onSignal(RefCountedObject* owner, int32_t, void*) override {
            seen = rectText(static_cast<NativeWindow*>(owner)->bounds());
        }
    };
    auto observer = makeRef<Observer>();
    window->signals()->connect(8, observer.get());
    // The resize is notified first. Were each event applied and notified in turn, the observer
    // would see 0,0,100,50 instead of the final rectangle.
    const WindowEvent batch[] = {resized(100, 50), moved(10, 20)};
    dispatchWindowEvents(window.get(), batch, 2);
    EXPECT_EQ(observer->seen, "10,20,110,70");
    EXPECT_EQ(window->resizes, 1);
}

TEST_F(NativeWindows, UndispatchableBatchesAreAssertions) {
    // Kinds run from 0 to 13, so -1 and 14 are out of range, while 3 and 13 can be notified but
    // have no field to apply.
    for (int32_t kind : {-1, 3, 13, 14}) {
        SCOPED_TRACE(kind);
        const WindowEvent e = event(kind);
        EXPECT_THROW(dispatchWindowEvents(window.get(), &e, 1), AssertionFailure);
    }
    const WindowEvent e = titled(u"A");
    // An empty batch is refused before the event is looked at, so the title stays empty.
    EXPECT_THROW(dispatchWindowEvents(window.get(), &e, 0), AssertionFailure);
    EXPECT_EQ(window->title(), u"");
    // The two notification-only kinds are notified directly.
    window->onWindowEvent(windowCaptureChanged);
    window->onWindowEvent(windowNonClientPress);
    EXPECT_EQ(log->ids, (std::vector<int32_t>{4, 14}));
    // Kind 13 is the last one and already uses signal 14; a signal id passed by mistake as a kind
    // is caught here.
    EXPECT_THROW(window->onWindowEvent(14), AssertionFailure);
}

TEST_F(NativeWindows, SettersAskTheBackendFirst) {
    struct Case {
        const char* name;
        std::function<void(NativeWindow&)> set;
        const char* operation;
        int32_t signal;
        std::function<bool(NativeWindow&)> changed;
    };
    // The new values all differ from those at creation, because setting an equal value would
    // signal nothing even when the backend refuses.
    const Case cases[] = {
        {"title", [](NativeWindow& w) { w.setTitle(u"Hello"); }, "setTitle", 3,
         [](NativeWindow& w) { return w.title() == u"Hello"; }},
        {"cursor", [](NativeWindow& w) { w.setCursor(3); }, "setCursor", 5,
         [](NativeWindow& w) { return w.cursorId() == 3; }},
        {"visible", [](NativeWindow& w) { w.setVisibleState(true); }, "setVisible", 6,
         [](NativeWindow& w) { return w.visible(); }},
        {"stand-alone", [](NativeWindow& w) { w.setStandalone(true); }, "setStandalone", 9,
         [](NativeWindow& w) { return w.standalone(); }},
        {"placement", [](NativeWindow& w) { w.setPlacementState(1); }, "setPlacementState", 11,
         [](NativeWindow& w) { return w.placementState() == 1; }},
        {"type", [](NativeWindow& w) { w.setWindowType(3); }, "setWindowType", 12,
         [](NativeWindow& w) { return w.windowType() == 3; }},
        {"options", [](NativeWindow& w) { w.setOptions(0); }, "setOptions", 13,
         [](NativeWindow& w) { return w.options() == 0; }},
    };
    for (const Case& c : cases)
        for (bool takes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (takes ? ", taken" : ", refused"));
            SetUp();
            // Set after SetUp, which has just made a new backend that refuses everything.
            backend()->takes = takes;
            c.set(*window);
            EXPECT_EQ(backend()->calls, std::vector<std::string>{c.operation});
            // A change the backend takes comes back as its own event, later.
            EXPECT_EQ(log->ids, takes ? std::vector<int32_t>{} : std::vector<int32_t>{c.signal});
            // A change that was taken leaves the field alone until the backend reports it as an
            // event, and the fake reports none. A refused change is stored by the window at once.
            EXPECT_EQ(c.changed(*window), !takes);
        }
}

TEST_F(NativeWindows, ATitleSetBeforeTheNativeWindowIsStoredAndNotifiedOnce) {
    window->setTitle(u"Player");
    window->setTitle(u"Player");
    EXPECT_EQ(window->title(), u"Player");
    // The backend refuses both calls; the second finds the title already equal and signals
    // nothing.
    EXPECT_EQ(log->ids, std::vector<int32_t>{3});
}

TEST_F(NativeWindows, BoundsNotTakenAreConstrainedThenResizedAndMoved) {
    window->setBoundsFromBackend({10, 20, 110, 70});
    EXPECT_EQ(backend()->calls, std::vector<std::string>{"setBounds"});
    EXPECT_EQ(rectText(window->bounds()), "10,20,70,50");
    // The size is signalled before the position, although one call changed both.
    EXPECT_EQ(log->ids, (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(window->resizes, 1);
    SetUp();
    backend()->takes = true;
    window->setBoundsFromBackend({10, 20, 110, 70});
    // Once the backend has taken the bounds, they are neither constrained nor stored here; the
    // window waits for the backend's own events.
    EXPECT_EQ(rectText(window->bounds()), "0,0,80,40");
    EXPECT_TRUE(log->ids.empty());
}

TEST_F(NativeWindows, AModalChildTakesTheActivationAndBlocksClosing) {
    auto child = Ref<NativeWindow>::adopt(new NativeWindow(FakeWindowBackend::setup));
    backend()->setModalChild(child->backend());
    const WindowEvent activated = event(windowActivated);
    dispatchWindowEvents(window.get(), &activated, 1);
    // The activation is passed on to the modal child, which flashes and is activated. The blocked
    // window drops the event, so it stays inactive and signals nothing.
    EXPECT_EQ(fakeBackend(child.get())->calls, (std::vector<std::string>{"flash", "activate"}));
    EXPECT_FALSE(window->active());
    EXPECT_TRUE(log->ids.empty());
    window->requestClose();
    // The close request stops at the window while a modal child is set and does not reach the
    // backend.
    EXPECT_TRUE(backend()->calls.empty());
    backend()->setModalChild(nullptr);
    window->requestClose();
    EXPECT_EQ(backend()->calls, std::vector<std::string>{"handleCloseRequest"});
}

TEST_F(NativeWindows, ShowingModallyOrWithoutActivation) {
    auto owner = Ref<NativeWindow>::adopt(new NativeWindow(FakeWindowBackend::setup));
    // The fake's runModal only notes the owner and returns, so the window is still hidden for the
    // next step.
    window->showModal(owner.get());
    EXPECT_EQ(backend()->calls, std::vector<std::string>{"runModal"});
    EXPECT_EQ(backend()->modalOwner, owner->backend());

    // Shown without activation, through the base, which shows the window the normal way.
    backend()->calls.clear();
    window->showWithoutActivation(owner.get());
    // The fake logs the call and hands it to the base, which comes back through the window's
    // normal showing. That asks the backend for setVisible, and on its refusal the window stores
    // the visible state itself.
    EXPECT_EQ(backend()->calls, (std::vector<std::string>{"showWithoutActivation", "setVisible"}));
    EXPECT_TRUE(window->visible());
    EXPECT_TRUE(window->noActivate());

    // Visible windows are left alone.
    backend()->calls.clear();
    window->showModal(owner.get());
    window->showWithoutActivation(owner.get());
    EXPECT_TRUE(backend()->calls.empty());
    EXPECT_TRUE(window->noActivate());
    // Showing the normal way ends it.
    window->setVisibleState(true);
    // The window was visible already, so the call itself clears the flag, not a change of
    // visibility.
    EXPECT_FALSE(window->noActivate());
}

TEST_F(NativeWindows, SignalPayloads) {
    class Replacer : public SignalHandler {
    public:
        std::vector<std::string> seen;
        // The payload's type depends on the tag, so each branch must cast to the type belonging to
        // its signal. Values are noted before they are changed, so seen holds what the window
        // sent.
        void onSignal(RefCountedObject*, int32_t tag, void* data) override {
            if (tag == keySignal) {
                auto* p = static_cast<KeySignalPayload*>(data);
                seen.push_back("key " + std::to_string(p->kind) + " " + std::to_string(p->code) + " " +
                               std::to_string(p->modifiers));
                // The payload is the window's own, not a copy for the handler, and the caller gets
                // the changed character back.
                p->code = u'B';
            } else if (tag == pointerSignal) {
                auto* p = static_cast<PointerSignalPayload*>(data);
                seen.push_back("pointer " + std::to_string(p->modifiers) + " " + std::to_string(p->x) + " " +
                               std::to_string(p->y) + " " + std::to_string(p->button) + " " +
                               std::to_string(p->action));
            } else if (tag == wheelSignal) {
                auto* p = static_cast<WheelSignalPayload*>(data);
                seen.push_back("wheel " + std::to_string(p->modifiers) + " " + std::to_string(p->x) + " " +
                               std::to_string(p->y) + " " + std::to_string(p->notches));
            } else if (tag == boundsConstraintSignal) {
                auto* p = static_cast<BoundsSignalPayload*>(data);
                seen.push_back("bounds " + rectText(p->rect));
                p->rect.right = p->rect.left + 50;
            }
        }
    };
    auto handler = makeRef<Replacer>();
    const int32_t ids[] = {keySignal, pointerSignal, wheelSignal, boundsConstraintSignal};
    window->signals()->connectMany(ids, handler.get());
    uint16_t character = u'a';
    // Logged as "key 2 97 2": the kind of keyCharacter, the code of u'a', then the modifiers.
    window->emitKeySignal(keyCharacter, character, 2);
    EXPECT_EQ(character, u'B');
    window->emitPointerSignal(16, 5, 6, 1, 1);
    window->emitWheelSignal(8, 7, 9, -2);
    Rect r{1, 2, 300, 400};
    window->emitConstraintSignal(r);
    // The handler saw right as 300 and set it to left + 50, so 1 + 50 = 51 comes back; the other
    // edges are untouched.
    EXPECT_EQ(rectText(r), "1,2,51,400");
    EXPECT_EQ(handler->seen,
              (std::vector<std::string>{"key 2 97 2", "pointer 16 5 6 1 1", "wheel 8 7 9 -2", "bounds 1,2,300,400"}));
}

TEST_F(NativeWindows, TeardownEmitsDestroyingThenFreesThePropertiesThenTheBackend) {
    class Property : public RefCountedObject {
    protected:
        void teardown() override {
            test::windowTeardownLog.push_back("property");
            RefCountedObject::teardown();
        }
    };
    auto destroying = makeRef<SignalLog>();
    destroying->teardownText = "destroying";
    window->signals()->connect(destroyingSignal, destroying.get());
    // The window's properties take over the new object's reference, since nothing here releases
    // it.
    window->properties()->add(new Property);
    // The list covers the whole process, so only the difference is compared.
    const int32_t before = nativeWindowCount();
    window.reset();
    // The fake would log "backend, properties still there" if it were torn down first, so the
    // plain "backend" proves the order. Handlers of the destroying signal still find both in
    // place.
    EXPECT_EQ(test::windowTeardownLog, (std::vector<std::string>{"destroying", "property", "backend"}));
    EXPECT_EQ(nativeWindowCount(), before - 1);
}

TEST_F(NativeWindows, TheListFindsWindowsByTheirNativeHandle) {
    auto other = Ref<NativeWindow>::adopt(new NativeWindow(FakeWindowBackend::setup));
    // A new window goes to the front of the list, so the one made in SetUp follows it.
    EXPECT_EQ(firstNativeWindow(), other.get());
    EXPECT_EQ(other->next, window.get());
    const int32_t count = nativeWindowCount();
    EXPECT_GE(count, 2);
    // A handle alone is not enough: the fake reports 0 until its window flag is set as well.
    backend()->handle = 0x1234;
    EXPECT_EQ(findNativeWindow(0x1234), nullptr); // no native window yet
    backend()->window = true;
    EXPECT_EQ(findNativeWindow(0x1234), window.get());
    EXPECT_EQ(findNativeWindow(0x1235), nullptr);
    // The backend of other reports handle 0 at this moment, yet searching for 0 must not find it.
    EXPECT_EQ(findNativeWindow(0), nullptr);
    other.reset();
    EXPECT_EQ(nativeWindowCount(), count - 1);
    // Removing the front window makes the next one the first again.
    EXPECT_EQ(firstNativeWindow(), window.get());
}

TEST_F(NativeWindows, OwnersAreChosenAtCreationSoAnExistingWindowIsRecreated) {
    auto owner = Ref<NativeWindow>::adopt(new NativeWindow(FakeWindowBackend::setup));
    // Without a native window the owner is only stored, to be used when one is created.
    window->setOwner(owner.get());
    EXPECT_EQ(window->ownerWindow(), owner.get());
    EXPECT_TRUE(backend()->calls.empty()); // no native window yet
    backend()->window = true;
    window->setOwner(owner.get());
    EXPECT_TRUE(backend()->calls.empty()); // the same owner
    window->setOwner(nullptr);
    // The owner really changed and a native window exists, and it takes both for the backend to be
    // asked to recreate it.
    EXPECT_EQ(backend()->calls, std::vector<std::string>{"recreate"});
    window->setOwner(owner.get());
    // The window does not keep its owner alive, so the owner's teardown has to clear the pointer;
    // otherwise it would be left dangling.
    owner.reset();
    EXPECT_EQ(window->ownerWindow(), nullptr);
    // A window cannot own itself.
    EXPECT_THROW(window->setOwner(window.get()), AssertionFailure);
}

TEST_F(NativeWindows, PresentingOnUpdateFollowsVisibility) {
    EXPECT_FALSE(window->presentsOnUpdate());
    // The fake refuses the change, so the window is visible at once, without an event.
    window->setVisibleState(true);
    EXPECT_TRUE(window->presentsOnUpdate());
}

TEST_F(NativeWindows, QueriesGoToTheBackend) {
    backend()->takes = true;
    // The result is the backend's own answer, so takes has to be true for it.
    EXPECT_TRUE(window->forwardBackendRequest(nullptr, 256, true));
    window->activate();
    EXPECT_EQ(backend()->calls, (std::vector<std::string>{"setLayeredImage", "activate"}));
    int32_t w = 0, h = 0;
    // The fake has no answer of its own for the client size; the base gives the 80 x 40 of the
    // first bounds.
    window->clientSize(w, h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 40);
}

// Installs the factory for one test, and puts back what was there.
class ScopedBackendFactory {
public:
    // Saves the factory before clearing it. It must be null here, because setWindowBackendFactory
    // refuses to replace one that is set.
    ScopedBackendFactory()
        : saved_(windowBackendFactory) {
        windowBackendFactory = nullptr;
    }
    // Assigned directly, since the setter would raise an assertion over the factory the test
    // installed.
    ~ScopedBackendFactory() { windowBackendFactory = saved_; }

private:
    WindowBackendSetup saved_;
};

TEST(NativeWindowFactory, IsSetOnceAndMakesBackendsOfWindowsWithoutSetup) {
    ScopedBackendFactory scope;
    // With neither a setup nor a factory there is no way to get a backend, so construction fails.
    EXPECT_THROW((void)new NativeWindow, AssertionFailure);
    setWindowBackendFactory(FakeWindowBackend::setup);
    EXPECT_THROW(setWindowBackendFactory(FakeWindowBackend::setup), AssertionFailure);
    auto window = Ref<NativeWindow>::adopt(new NativeWindow);
    EXPECT_NE(dynamic_cast<FakeWindowBackend*>(window->backend()), nullptr);
    auto attachesNothing = [](NativeWindow*) {};
    // A setup given to the constructor must attach a backend; the installed factory does not step
    // in for one that does not.
    EXPECT_THROW((void)new NativeWindow(attachesNothing), AssertionFailure);
}

} // namespace
} // namespace zt

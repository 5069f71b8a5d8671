/*
 * Tests how a change notifier turns marks into signals: marking a change enables a timer, the next
 * due tick polls the value once, and contentChanged is emitted if the value differs from the last
 * one polled or an emission is forced. WatchedValue supplies the polled value and records the
 * writes, Emissions counts the signals, and FakeTicks replaces clock and tick source so that time
 * moves only through tickAt. Most tests call refresh first, because the first refresh signals
 * whatever the value is and would blur the counts.
 */
#include "platform/loop/change_notifier.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/bitmap.h"
#include "tests/platform/loop/fake_ticks.h"

namespace zt {
namespace {

using test::FakeTicks;

// Watches a value the test changes; its writes change the value when the test says so.
class WatchedValue : public ChangeNotifier {
public:
    int32_t value = 7;
    int32_t polls = 0;
    std::vector<String> texts;
    int32_t images = 0;
    // Makes an image write poll within itself, which is what the result of writeImageAndMark
    // depends on.
    bool writeRefreshes = false;

protected:
    int32_t pollValue() override {
        ++polls;
        return value;
    }
    void setText(const String& text) override { texts.push_back(text); }
    void setImage(ImageHandle*) override {
        ++images;
        // Each image write changes the value, so a refresh made during the write is sure to find a
        // difference.
        ++value;
        if (writeRefreshes) refresh();
    }
};

class Emissions : public SignalHandler {
public:
    int32_t count = 0;
    // Connected for one tag only, so any other tag arriving here is a failure.
    void onSignal(RefCountedObject*, int32_t tag, void*) override {
        EXPECT_EQ(tag, ChangeNotifier::contentChanged);
        ++count;
    }
};

class ChangeNotifiers : public ::testing::Test {
protected:
    void SetUp() override {
        notifier = Ref<WatchedValue>::adopt(new WatchedValue);
        emissions = Ref<Emissions>::adopt(new Emissions);
        notifier->connect(ChangeNotifier::contentChanged, emissions.get());
        // Making FakeTicks set the clock to 0; the tests count from 1000, so a tick at 1100 comes
        // 100 ms after a mark made at the start.
        FakeTicks::now = 1000;
    }
    // The notifier and its timer go while the scheduler still exists.
    void TearDown() override { notifier.reset(); }

    // Declared first and therefore destroyed last: its destructor finishes the timers and asserts
    // on enabled ones.
    FakeTicks ticks;
    Ref<WatchedValue> notifier;
    Ref<Emissions> emissions;
};

// With nothing polled before, 7 counts as a change. The same 7 then gives false, and 8 signals
// again, which makes two.
TEST_F(ChangeNotifiers, TheFirstRefreshAlwaysSignals) {
    EXPECT_TRUE(notifier->refresh());
    EXPECT_EQ(emissions->count, 1);
    EXPECT_FALSE(notifier->refresh());
    notifier->value = 8;
    EXPECT_TRUE(notifier->refresh());
    EXPECT_EQ(emissions->count, 2);
}

TEST_F(ChangeNotifiers, AMarkedChangeIsPolledOnceAtTheNextTick) {
    notifier->refresh();
    const int32_t polls = notifier->polls;
    notifier->markChanged();
    EXPECT_TRUE(notifier->timer().isEnabled());
    // After 50 ms the timer is not due yet. The second mark joins the first, so the tick at 1100
    // polls once for both, and the timer then switches itself off.
    FakeTicks::tickAt(1050);
    notifier->markChanged();
    EXPECT_EQ(notifier->polls, polls);
    FakeTicks::tickAt(1100);
    EXPECT_EQ(notifier->polls, polls + 1);
    EXPECT_FALSE(notifier->timer().isEnabled());
    FakeTicks::tickAt(1300);
    EXPECT_EQ(notifier->polls, polls + 1);
    // The value stayed: nothing was signalled.
    EXPECT_EQ(emissions->count, 1);
}

TEST_F(ChangeNotifiers, AChangedValueIsSignalledByTheTick) {
    notifier->refresh();
    notifier->value = 9;
    notifier->markChanged();
    FakeTicks::tickAt(1100);
    // One signal from the opening refresh and one from the tick that found 9 instead of 7.
    EXPECT_EQ(emissions->count, 2);
}

TEST_F(ChangeNotifiers, AForcedEmissionSignalsOnceWithoutAChange) {
    notifier->refresh();
    notifier->setForcedEmission(true);
    // Enabled by hand, because nothing was marked: the signal comes from the forced emission
    // alone, which is used up by it.
    notifier->timer().setEnabled(true);
    FakeTicks::tickAt(1100);
    EXPECT_EQ(emissions->count, 2);
    EXPECT_FALSE(notifier->timer().isEnabled());
    // A marked change that the tick finds signals once, forced or not.
    notifier->value = 3;
    notifier->setForcedEmission(true);
    notifier->markChanged();
    FakeTicks::tickAt(1200);
    // Going from 7 to 3 would signal by itself and the forced emission would too, but together
    // they add one, from 2 to 3.
    EXPECT_EQ(emissions->count, 3);
}

TEST_F(ChangeNotifiers, AChangeMarkedWhileSignallingIsPolledAtTheNextTick) {
    notifier->refresh();
    class Writer : public SignalHandler {
    public:
        WatchedValue* notifier = nullptr;
        // Marks a new change while the tick is still signalling the previous one.
        void onSignal(RefCountedObject*, int32_t, void*) override { notifier->writeAndMark(u"again"); }
    };
    auto writer = Ref<Writer>::adopt(new Writer);
    writer->notifier = notifier.get();
    notifier->value = 4;
    notifier->markChanged();
    notifier->connect(ChangeNotifier::contentChanged, writer.get());
    FakeTicks::tickAt(1100);
    // The mark made during the signal must survive the end of the tick. If the tick switched the
    // timer off afterwards, that change would never be polled.
    EXPECT_TRUE(notifier->timer().isEnabled());
    // Otherwise a further signal could mark again; without the writer the next tick finds nothing
    // new and the timer stops.
    notifier->disconnectHandler(writer.get());
    FakeTicks::tickAt(1200);
    EXPECT_FALSE(notifier->timer().isEnabled());
}

TEST_F(ChangeNotifiers, WritesMarkAChange) {
    notifier->refresh();
    notifier->writeAndMark(u"text");
    EXPECT_EQ(notifier->texts, std::vector<String>{u"text"});
    EXPECT_TRUE(notifier->timer().isEnabled());
    FakeTicks::tickAt(1100);
    EXPECT_FALSE(notifier->timer().isEnabled());
}

TEST_F(ChangeNotifiers, ImageWritesNeedPixelsAndTellWhetherARefreshSawThem) {
    EXPECT_FALSE(notifier->writeImageAndMark(nullptr));
    Ref<ImageHandle> picture = makeHandleFromImage(Bitmap::create(2, 1, bgr24Format).get(), true, u"p");
    notifier->refresh();
    // False does not mean that the write failed: the image was written, as the count shows, but no
    // refresh has seen it yet.
    EXPECT_FALSE(notifier->writeImageAndMark(picture.get()));
    EXPECT_EQ(notifier->images, 1);
    notifier->writeRefreshes = true;
    // Here setImage raises the value and refreshes at once, so the change was seen during the
    // write and the answer is true.
    EXPECT_TRUE(notifier->writeImageAndMark(picture.get()));
    EXPECT_EQ(notifier->images, 2);
    FakeTicks::tickAt(1100);
}

TEST_F(ChangeNotifiers, GoingDisablesTheTimer) {
    // Leaves the timer enabled, so the notifier has to take it out of the scheduler when it goes;
    // an enabled timer left behind would be an assertion in finishTimers.
    notifier->markChanged();
    notifier.reset();
    EXPECT_EQ(timerScheduler->timers()->count(), 0);
}

} // namespace
} // namespace zt

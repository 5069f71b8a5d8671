#pragma once
// ChangeNotifier: signals the change of a value that nobody tells it about. It polls the value
// when asked to refresh and emits contentChanged when the value differs from the one it saw
// last; a change marked by a write is polled once on a 100 ms timer, which runs only while
// changes are being marked. The clipboard is one (its value is the sequence number).
#include <cstdint>
#include <optional>

#include "foundation/core/types.h"
#include "foundation/threads/signals.h"
#include "platform/loop/timers.h"

namespace zt {

class ImageHandle;

class ChangeNotifier : public SignalDispatcher {
public:
    static constexpr int32_t contentChanged = 1;
    static constexpr int32_t pollInterval = 100;

    ChangeNotifier();
    // Polls the value; a value other than the last one seen is remembered and signalled. The
    // first refresh always signals.
    bool refresh();
    // Has the value polled at the next tick of the timer.
    void markChanged();
    // The first write operation, then markChanged.
    void writeAndMark(const String& text);
    // False for no image or one without pixels; otherwise the second write operation and
    // markChanged, and true when a refresh saw a new value meanwhile.
    bool writeImageAndMark(ImageHandle* image);

    // An owner may have contentChanged emitted at the next tick without a change of value: it
    // sets this and enables the timer.
    void setForcedEmission(bool on) { forcedEmission_ = on; }
    Timer& timer() { return timer_; }

protected:
    virtual int32_t pollValue() = 0;
    // The two write operations.
    virtual void setText(const String& text) = 0;
    virtual void setImage(ImageHandle* image) = 0;
    void teardown() override;

private:
    static void onTimer(void* data, TimerEntry* entry);

    Timer timer_;
    bool forcedEmission_ = false;
    bool changeMarked_ = false;
    // None until the first refresh, so that it reports a change.
    std::optional<int32_t> lastValue_;
};

// The process-wide clipboard as a change notifier; the clipboard module keeps it.
extern ChangeNotifier* clipboardNotifier;

} // namespace zt

#include "platform/loop/change_notifier.h"

#include <utility>

#include "imaging/loading/image_loader.h"

namespace zt {

ChangeNotifier* clipboardNotifier = nullptr;

namespace {

constexpr int32_t notifierBuckets = 16;

} // namespace

ChangeNotifier::ChangeNotifier()
    : SignalDispatcher(this, notifierBuckets) {
    timer_.callback = {onTimer, this};
    timer_.interval = pollInterval;
}

bool ChangeNotifier::refresh() {
    int32_t value = pollValue();
    if (lastValue_ == value) return false;
    lastValue_ = value;
    emit(contentChanged, nullptr);
    return true;
}

void ChangeNotifier::markChanged() {
    changeMarked_ = true;
    timer_.setEnabled(true);
}

void ChangeNotifier::writeAndMark(const String& text) {
    setText(text);
    markChanged();
}

bool ChangeNotifier::writeImageAndMark(ImageHandle* image) {
    if (!image || image->info().width < 1 || image->info().height < 1) return false;
    std::optional<int32_t> before = lastValue_;
    setImage(image);
    markChanged();
    return lastValue_ != before;
}

void ChangeNotifier::onTimer(void* data, TimerEntry*) {
    auto* self = static_cast<ChangeNotifier*>(data);
    bool emitNow = std::exchange(self->forcedEmission_, false);
    // A refresh that found a change has signalled it already.
    if (std::exchange(self->changeMarked_, false) && self->refresh()) emitNow = false;
    if (emitNow) self->emit(contentChanged, nullptr);
    // A handler may have marked a change or asked for an emission meanwhile: the next tick takes it.
    if (!self->forcedEmission_ && !self->changeMarked_) self->timer_.setEnabled(false);
}

void ChangeNotifier::teardown() {
    timer_.setEnabled(false);
    SignalDispatcher::teardown();
}

} // namespace zt

/*
 * Holds a run's time between 0 and its duration; setGeometry resets that time, so setProgress has
 * to come after it.
 */
#include "gpu/transitions/transition.h"

namespace zt {

void Transition::setGeometry(const Rect& rect, float duration, float featherWidth) {
    rect_ = rect;
    featherWidth_ = featherWidth;
    duration_ = duration > 0 ? duration : 0;
    rate_ = duration_ > 0 ? 1.0 / duration_ : 0.0;
    progress_ = 0;
}

void Transition::setProgress(float t) {
    progress_ = !(t > 0) ? 0 : t > duration_ ? duration_ : t;
}

} // namespace zt

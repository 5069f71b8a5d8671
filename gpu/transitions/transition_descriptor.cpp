/*
 * Reads the descriptor's lists through one bounds-checked lookup, so that a short list does not
 * lead to a read past its end.
 */
#include "gpu/transitions/transition_descriptor.h"

namespace zt {

namespace {

template <typename T> T entryOr(const std::vector<T>& entries, int32_t index, T missing) {
    // An index of -1, or of 2 in a list of two, gives missing.
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? entries[index] : missing;
}

} // namespace

int32_t TransitionDescriptor::intParam(int32_t index) const {
    return entryOr<int32_t>(intParams, index, 0);
}

float TransitionDescriptor::floatParam(int32_t index) const {
    return entryOr<float>(floatParams, index, 0.0f);
}

bool TransitionDescriptor::flag(int32_t index) const {
    return entryOr<uint8_t>(flags, index, 0) != 0;
}

} // namespace zt

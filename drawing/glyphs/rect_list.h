#pragma once
// A growable list of rectangles (the lines a text block drew).
#include <cstdint>
#include <vector>

#include "drawing/geometry/rectangles.h"

namespace zt {

class RectList {
public:
    void clear() { rects_.clear(); }
    // The new rectangle's index; an empty rectangle is not stored and gives -1.
    int32_t add(const Rect& rect);
    bool containsPoint(int32_t x, int32_t y) const;
    int32_t count() const { return static_cast<int32_t>(rects_.size()); }
    const Rect& operator[](int32_t i) const { return rects_.at(static_cast<std::size_t>(i)); }

private:
    std::vector<Rect> rects_;
};

} // namespace zt

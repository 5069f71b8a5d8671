#pragma once
// Path elements as comparable values for the path tests.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "drawing/geometry/path.h"

namespace zt::test {

struct Element {
    float x;
    float y;
    PathCommand command;
    bool operator==(const Element&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Element& e) {
    return out << "(" << e.x << ", " << e.y << ", " << e.command << ")";
}

// The elements in use, from first on.
inline std::vector<Element> elementsOf(const Path& path, int32_t first = 0) {
    std::vector<Element> result;
    for (int32_t i = first; i < path.count; ++i) {
        const PathElement& e = path.elements[static_cast<size_t>(i)];
        result.push_back({e.x, e.y, e.command});
    }
    return result;
}

} // namespace zt::test

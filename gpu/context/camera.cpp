#include "gpu/context/camera.h"

#include <cmath>

namespace zt {

Vec2 projectPoint(const Vec3& point, const Vec3& eye, double tangent) {
    const double d = static_cast<double>(point.z) * tangent - eye.z;
    const double f = std::fabs(d) >= projectionMinDepth ? projectionNumerator / d : projectionFarFactor;
    return {static_cast<float>(eye.x + (eye.x - point.x) * eye.z * f),
            static_cast<float>(eye.y + (eye.y - point.y) * eye.z * f)};
}

} // namespace zt

#pragma once

#include "Geometry.h"

#include <array>
#include <cmath>

// What the engine receives for a plane wave of unit amplitude from direction u:
// W at the FuMa weighting 1/sqrt(2), then X, Y, Z.
inline std::array<double, 4> planeWaveEncoding(const Vec3& u)
{
    return {1.0 / std::sqrt(2.0), u.x, u.y, u.z};
}

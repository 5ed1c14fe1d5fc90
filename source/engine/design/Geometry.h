#pragma once

#include <cmath>
#include <numbers>

// A unit direction in the engine's frame: x to the front, y to the left, z up.
struct Vec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double dot(const Vec3& other) const { return x * other.x + y * other.y + z * other.z; }

    // Azimuth counter-clockwise from the front (90 = left), elevation up, both in degrees.
    static Vec3 fromDegrees(double azimuth, double elevation)
    {
        const double a = azimuth * std::numbers::pi / 180.0;
        const double e = elevation * std::numbers::pi / 180.0;
        return {std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
    }
};

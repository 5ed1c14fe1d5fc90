#pragma once

#include <cmath>
#include <numbers>
#include <vector>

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

    // n directions spread nearly evenly over the sphere, on a Fibonacci spiral: each stands
    // for the same share of it.
    static std::vector<Vec3> spiral(int n)
    {
        const double goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
        std::vector<Vec3> directions;
        for (int i = 0; i < n; ++i)
        {
            const double z = 1.0 - (2.0 * i + 1.0) / n;
            const double r = std::sqrt(1.0 - z * z);
            const double phi = goldenAngle * i;
            directions.push_back({r * std::cos(phi), r * std::sin(phi), z});
        }
        return directions;
    }
};

#pragma once

#include <array>
#include <cmath>

// First-order ambiX (ACN channel order W, Y, Z, X; SN3D weighting) of a plane wave from
// azimuth az (degrees, counter-clockwise from the front: 90 is left) and elevation el
// (degrees up), one sample at a time.
struct AmbixGains
{
    std::array<float, 4> gains{};

    AmbixGains(double azimuthDegrees, double elevationDegrees)
    {
        constexpr double degree = 3.14159265358979323846 / 180.0;
        const double az = azimuthDegrees * degree;
        const double el = elevationDegrees * degree;
        gains = {1.0f, static_cast<float>(std::sin(az) * std::cos(el)), static_cast<float>(std::sin(el)),
                 static_cast<float>(std::cos(az) * std::cos(el))};
    }

    // The same wave in FuMa (W, X, Y, Z; W at -3 dB). At first order SN3D and FuMa differ only
    // in W's weighting.
    std::array<float, 4> fuma() const { return {gains[0] * 0.70710677f, gains[3], gains[1], gains[2]}; }
};

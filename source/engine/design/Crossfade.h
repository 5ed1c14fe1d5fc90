#pragma once

#include <cmath>
#include <numbers>

// A smooth change over a band of frequencies: 0 up to low, 1 from high on, a raised cosine
// on a logarithmic frequency scale between.
struct Crossfade
{
    double low = 0.0;
    double high = 0.0;

    double share(double frequency) const
    {
        if (frequency <= low)
            return 0.0;
        if (frequency >= high)
            return 1.0;
        const double t = std::log(frequency / low) / std::log(high / low);
        return 0.5 - 0.5 * std::cos(std::numbers::pi * t);
    }
};

#include "DirectionWeights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace
{
double dot(const DirectionWeights::Direction& a, const DirectionWeights::Direction& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Directions closer than this count as one.
constexpr double sameDirection = 1.0 - 1e-9;
} // namespace

double DirectionWeights::kernelWidth(const std::vector<Direction>& directions)
{
    // Typical spacing: the median angle from a direction to its nearest distinct neighbour.
    std::vector<double> nearest;
    for (std::size_t i = 0; i < directions.size(); ++i)
    {
        double best = -1.0;
        for (std::size_t j = 0; j < directions.size(); ++j)
        {
            const double c = dot(directions[i], directions[j]);
            if (c < sameDirection)
                best = std::max(best, c);
        }
        nearest.push_back(std::acos(std::clamp(best, -1.0, 1.0)));
    }
    const auto middle = nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2);
    std::nth_element(nearest.begin(), middle, nearest.end());
    // Wide enough to span the gap to the next ring of a regular grid, and never so narrow or
    // so wide that the weights turn into noise or into plain equality.
    const double degree = std::numbers::pi / 180.0;
    return std::clamp(1.5 * *middle, 2.0 * degree, 60.0 * degree);
}

std::vector<double> DirectionWeights::compute(const std::vector<Direction>& directions)
{
    std::vector<double> weights(directions.size(), 0.0);
    if (directions.empty())
        return weights;

    // Gaussian in the chord length: exp(-(1 - cos angle) / (1 - cos width)).
    const double scale = 1.0 / (1.0 - std::cos(kernelWidth(directions)));
    const double negligible = 1.0 - 20.0 / scale; // beyond it the kernel is below e^-20
    double total = 0.0;
    for (std::size_t i = 0; i < directions.size(); ++i)
    {
        double density = 0.0;
        for (std::size_t j = 0; j < directions.size(); ++j)
        {
            const double c = dot(directions[i], directions[j]);
            if (c > negligible)
                density += std::exp(-(1.0 - c) * scale);
        }
        weights[i] = 1.0 / density; // density includes the direction itself, so it is at least 1
        total += weights[i];
    }
    for (double& w : weights)
        w /= total;
    return weights;
}

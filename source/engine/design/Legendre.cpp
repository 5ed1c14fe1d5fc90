/*
 * Fills the table upwards from order 0, each value from the two before it; maxOrder must not be
 * negative.
 */
#include "Legendre.h"

#include <cstddef>

std::vector<double> Legendre::polynomials(double x, int maxOrder)
{
    std::vector<double> p(static_cast<std::size_t>(maxOrder) + 1);
    p[0] = 1.0;
    if (maxOrder >= 1)
        p[1] = x;
    for (int m = 1; m < maxOrder; ++m)
    {
        const auto mi = static_cast<std::size_t>(m);
        // For x = 0.5, P_2 is (3 * 0.5 * 0.5 - 1) / 2 = -0.125.
        p[mi + 1] = ((2.0 * m + 1.0) * x * p[mi] - m * p[mi - 1]) / (m + 1.0);
    }
    return p;
}

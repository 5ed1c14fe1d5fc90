#pragma once

#include <vector>

// Legendre polynomials by the three-term recurrence.
class Legendre
{
  public:
    // P_0(x) .. P_maxOrder(x).
    static std::vector<double> polynomials(double x, int maxOrder);
};

#pragma once

#include <array>

// The one piece of linear algebra the decoders need.
class SmallMatrix
{
  public:
    using Matrix4 = std::array<std::array<double, 4>, 4>;

    // Gauss-Jordan inversion with partial pivoting; the callers' matrices are well
    // conditioned (regularised normal equations).
    static Matrix4 inverse(Matrix4 m);
};

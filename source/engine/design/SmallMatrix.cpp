/*
 * Inverts a 4x4 matrix by applying the same row operations to the input copy and to an identity
 * matrix, which has become the inverse once the input is reduced to the identity.
 */
#include "SmallMatrix.h"

#include <cmath>
#include <cstddef>
#include <utility>

SmallMatrix::Matrix4 SmallMatrix::inverse(Matrix4 m)
{
    Matrix4 inv{};
    for (std::size_t i = 0; i < 4; ++i)
        inv[i][i] = 1.0;

    for (std::size_t col = 0; col < 4; ++col)
    {
        // Rows above col already hold finished pivots, so the search for the largest entry starts
        // at col itself.
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < 4; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        std::swap(m[col], m[pivot]);
        std::swap(inv[col], inv[pivot]);

        const double scale = 1.0 / m[col][col];
        for (std::size_t c = 0; c < 4; ++c)
        {
            m[col][c] *= scale;
            inv[col][c] *= scale;
        }
        for (std::size_t r = 0; r < 4; ++r)
        {
            if (r == col)
                continue;
            // Taken before the loop, which overwrites m[r][col] at c == col.
            const double factor = m[r][col];
            for (std::size_t c = 0; c < 4; ++c)
            {
                m[r][c] -= factor * m[col][c];
                inv[r][c] -= factor * inv[col][c];
            }
        }
    }
    return inv;
}

#include "CovarianceMixer.h"

#include <algorithm>
#include <cmath>

namespace CovarianceMixer
{
namespace
{
using Matrix = Complex[2][2];

void multiply(const Matrix& x, const Matrix& y, Matrix& out)
{
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            out[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j];
}

struct Eigenvalues
{
    double large = 0.0, small = 0.0;
};

Eigenvalues eigenvaluesOf(const Hermitian& m)
{
    const double mean = 0.5 * (m.a + m.d);
    const double half = 0.5 * (m.a - m.d);
    const double spread = std::sqrt(half * half + std::norm(m.b));
    return {mean + spread, mean - spread};
}

struct Vector
{
    Complex x = 0.0, y = 0.0;
};

// The unit eigenvector of `m` for its eigenvalue `lambda`. Where `m` is diagonal (against its
// larger eigenvalue `large`) it is an axis: the first where `firstAxis`.
Vector eigenvector(const Hermitian& m, double lambda, double large, bool firstAxis)
{
    if (!(std::abs(m.b) > 1e-12 * large))
        return firstAxis ? Vector{1.0, 0.0} : Vector{0.0, 1.0};
    Vector v{m.b, lambda - m.a};
    const double norm = std::sqrt(std::norm(v.x) + std::norm(v.y));
    v.x /= norm;
    v.y /= norm;
    return v;
}

// The inverse square root of a positive semidefinite Hermitian matrix, with the inverse taken
// only on its range (a pseudo-inverse): a rank-one target leaves a rank-one matrix here.
void inverseSquareRoot(const Hermitian& z, Matrix& out)
{
    const auto [large, small] = eigenvaluesOf(z);
    out[0][0] = out[0][1] = out[1][0] = out[1][1] = 0.0;
    if (!(large > 0.0))
        return;
    // The eigenvector of the larger eigenvalue, and its orthogonal partner.
    const auto [v0, v1] = eigenvector(z, large, large, z.a >= z.d);
    const Complex w0 = -std::conj(v1), w1 = std::conj(v0);
    const double s0 = 1.0 / std::sqrt(large);
    const double s1 = small > 1e-9 * large ? 1.0 / std::sqrt(small) : 0.0;
    out[0][0] = s0 * std::norm(v0) + s1 * std::norm(w0);
    out[1][1] = s0 * std::norm(v1) + s1 * std::norm(w1);
    out[0][1] = s0 * v0 * std::conj(v1) + s1 * w0 * std::conj(w1);
    out[1][0] = std::conj(out[0][1]);
}
} // namespace

Hermitian transform(const Complex (&t)[2][2], const Hermitian& a)
{
    // (T A)[i][j], then (T A T^H)[i][k] = sum_j (T A)[i][j] conj(T[k][j]).
    Complex ta[2][2];
    const Complex aa[2][2] = {{a.a, a.b}, {std::conj(a.b), a.d}};
    multiply(t, aa, ta);
    Hermitian out;
    out.a = (ta[0][0] * std::conj(t[0][0]) + ta[0][1] * std::conj(t[0][1])).real();
    out.d = (ta[1][0] * std::conj(t[1][0]) + ta[1][1] * std::conj(t[1][1])).real();
    out.b = ta[0][0] * std::conj(t[1][0]) + ta[0][1] * std::conj(t[1][1]);
    return out;
}

Solution solve(const Hermitian& target, const Hermitian& prototypes, double decorrelatedPower,
               const Settings& settings)
{
    Solution s;
    const double targetPower = target.a + target.d;
    const double prototypePower = prototypes.a + prototypes.d;
    if (!(targetPower > 1e-30) || !(prototypePower > 1e-30))
        return s;

    // Ky: the Cholesky factor of the target, its diagonal kept just above zero.
    const double floor = 1e-12 * targetPower;
    const double k00 = std::sqrt(std::max(target.a, floor));
    const Complex k10 = std::conj(target.b) / k00;
    const double k11 = std::sqrt(std::max(target.d - std::norm(k10), 0.0));

    // Cp regularised: its smaller eigenvalue raised to at least a share of the larger, so that
    // no weak component of the prototypes is amplified beyond the inverse square root of that
    // share. Prototypes that are not that alike stay as they are, and the mixing reaches the
    // target from them alone.
    Hermitian p = prototypes;
    {
        const auto [large, small] = eigenvaluesOf(prototypes);
        const double raise = settings.regularisation * large - small;
        if (raise > 0.0)
        {
            // The eigenvector of the smaller eigenvalue.
            const auto [u0, u1] = eigenvector(prototypes, small, large, !(prototypes.a > prototypes.d));
            p.a += raise * std::norm(u0);
            p.d += raise * std::norm(u1);
            p.b += raise * u0 * std::conj(u1);
        }
    }
    const double g0 = std::sqrt(std::max(target.a, 0.0) / p.a);
    const double g1 = std::sqrt(std::max(target.d, 0.0) / p.d);

    // A = G Ky, Z = A^H Cp A.
    const Complex a[2][2] = {{g0 * k00, 0.0}, {g1 * k10, g1 * k11}};
    const Complex aH[2][2] = {{std::conj(a[0][0]), std::conj(a[1][0])}, {std::conj(a[0][1]), std::conj(a[1][1])}};
    const Hermitian z = transform(aH, p);
    Complex root[2][2];
    inverseSquareRoot(z, root);

    // T = Ky Z^(-1/2) A^H.
    const Complex ky[2][2] = {{k00, 0.0}, {k10, k11}};
    Complex kr[2][2];
    multiply(ky, root, kr);
    multiply(kr, aH, s.mix);

    // What T gives from the prototypes as they are (without the regularisation), its energy
    // brought to the target and its coherence down to the target's with decorrelated sound.
    const Hermitian reached = transform(s.mix, prototypes);
    const double targetCoherence = std::abs(target.b) / std::sqrt(std::max(target.a * target.d, 1e-300));
    const double reachedCoherence = std::abs(reached.b) / std::sqrt(std::max(reached.a * reached.d, 1e-300));
    const double share = reachedCoherence > targetCoherence ? targetCoherence / reachedCoherence : 1.0;
    // The decorrelated sound is incoherent between the ears, so the cross-spectrum comes from
    // the mixed part alone: its phase is turned to the target's, half on each ear.
    const Complex turn = std::abs(reached.b) > 0.0 && std::abs(target.b) > 0.0
                             ? std::polar(1.0, 0.5 * std::arg(target.b / reached.b))
                             : Complex(1.0);
    const double reachedPower[2] = {reached.a, reached.d};
    const double targetEar[2] = {target.a, target.d};
    for (int e = 0; e < 2; ++e)
    {
        double gain = 0.0;
        if (reachedPower[e] > 1e-30 * targetPower)
            gain = std::min(std::sqrt(share * targetEar[e] / reachedPower[e]), settings.maxGain);
        const Complex factor = gain * (e == 0 ? turn : std::conj(turn));
        s.mix[e][0] *= factor;
        s.mix[e][1] *= factor;
        const double missing = std::max(targetEar[e] - gain * gain * reachedPower[e], 0.0);
        s.residual[e] = decorrelatedPower > 1e-30 * targetPower ? std::sqrt(missing / decorrelatedPower) : 0.0;
    }
    return s;
}
} // namespace CovarianceMixer

#include "RigidSphere.h"

#include "Legendre.h"

#include <cmath>
#include <numbers>

RigidSphere::RigidSphere(double radius, double speedOfSound) : sphereRadius(radius), soundSpeed(speedOfSound)
{
}

double RigidSphere::ka(double frequency) const
{
    return 2.0 * std::numbers::pi * frequency * sphereRadius / soundSpeed;
}

int RigidSphere::orderFor(double frequency) const
{
    // Beyond about ka + a few (ka)^(1/3) the terms fall off faster than exponentially.
    const double mu = ka(frequency);
    return static_cast<int>(std::ceil(mu + 6.0 * std::cbrt(mu) + 12.0));
}

std::vector<std::complex<double>> RigidSphere::modalCoefficients(double frequency) const
{
    using C = std::complex<double>;
    const double mu = ka(frequency);
    if (mu <= 0.0)
        return {C(1.0, 0.0)};

    // Outgoing spherical Hankel functions of the first kind (e^{-i omega t} convention)
    // written as h_m(x) = e^{ix} g_m(x). The common factor e^{ix} is the advance of the
    // first contact over the centre, which the caller's timing already accounts for.
    // The upward recurrence is stable because h_m is the dominant solution.
    const int order = orderFor(frequency);
    std::vector<C> g(static_cast<std::size_t>(order) + 2);
    g[0] = C(0.0, -1.0 / mu);
    g[1] = C(-1.0 / mu, -1.0 / (mu * mu));
    for (int m = 1; m <= order; ++m)
        g[static_cast<std::size_t>(m) + 1] =
            (2.0 * m + 1.0) / mu * g[static_cast<std::size_t>(m)] - g[static_cast<std::size_t>(m) - 1];

    // Surface pressure (the Wronskian removes the Bessel function j_m):
    //     p = sum (2m + 1) (-i)^(m-1) P_m(cos theta) / (mu^2 h_m'(mu)),
    // with h_0' = -h_1 and h_m' = h_{m-1} - (m + 1) / mu h_m. Conjugation turns the
    // physics time convention into the signal-processing one.
    const C powers[4] = {C(0.0, 1.0), C(1.0, 0.0), C(0.0, -1.0), C(-1.0, 0.0)};
    std::vector<C> b(static_cast<std::size_t>(order) + 1);
    for (int m = 0; m <= order; ++m)
    {
        const auto mi = static_cast<std::size_t>(m);
        const C derivative = m == 0 ? -g[1] : g[mi - 1] - (m + 1.0) / mu * g[mi];
        b[mi] = std::conj((2.0 * m + 1.0) * powers[m % 4] / (mu * mu * derivative));
    }
    return b;
}

std::complex<double> RigidSphere::response(double frequency, double cosAngle) const
{
    const auto b = modalCoefficients(frequency);
    const auto p = Legendre::polynomials(cosAngle, static_cast<int>(b.size()) - 1);
    std::complex<double> sum;
    for (std::size_t m = 0; m < b.size(); ++m)
        sum += b[m] * p[m];
    return sum;
}

double RigidSphere::diffuseFieldPower(double frequency) const
{
    // The mean of P_m P_n over the sphere is delta_mn / (2m + 1).
    const auto b = modalCoefficients(frequency);
    double power = 0.0;
    for (std::size_t m = 0; m < b.size(); ++m)
        power += std::norm(b[m]) / (2.0 * static_cast<double>(m) + 1.0);
    return power;
}

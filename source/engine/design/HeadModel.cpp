/*
 * Splits the response into a part per direction, worked out once in the constructor, and a part
 * per frequency. leftEar fetches the sphere's modal coefficients once per call and evaluate
 * combines them with each prepared direction: direct sound, plus shoulder reflection, times pinna
 * loss. Results keep the order of the directions given.
 */
#include "HeadModel.h"

#include "Legendre.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

HeadModel::HeadModel(const Parameters& parameters, const std::vector<Vec3>& directions, double maxFrequency)
    : params(parameters), head(parameters.headRadius, parameters.speedOfSound),
      ear(Vec3::fromDegrees(parameters.earAzimuth, parameters.earElevation)), sources(directions)
{
    const int maxOrder = head.orderFor(maxFrequency);
    for (const auto& u : sources)
        prepared.push_back(prepare(u, maxOrder));
}

HeadModel::Source HeadModel::prepare(const Vec3& u, int maxOrder) const
{
    Source s;
    s.directLegendre = Legendre::polynomials(ear.dot(u), maxOrder);

    // The shoulders act as a small horizontal mirror below the ear: a source above the
    // horizon also arrives from its mirror image below, later by the extra path. Overhead
    // the head itself hides the shoulders, so the reflection is strongest near 45 degrees.
    const double up = u.z > 0.0 ? u.z : 0.0;
    // This is the sine of twice the elevation: 0 on the horizon, 1 at 45 degrees, 0 overhead. The
    // delay at 45 degrees is 2 * 0.16 * 0.707 / 343, about 0.66 ms.
    s.shoulderWeight = 2.0 * up * std::sqrt(1.0 - up * up);
    s.shoulderDelay = 2.0 * params.shoulderDrop * up / params.speedOfSound;
    if (s.shoulderWeight > 0.0)
        s.reflectedLegendre = Legendre::polynomials(ear.dot({u.x, u.y, -u.z}), maxOrder);

    // The pinna opens to the front: a source straight behind loses the most.
    const double behind = 0.5 * (1.0 - u.x);
    // 0 in front, 0.25 at the side, 1 straight behind.
    s.rearWeight = behind * behind;
    return s;
}

double HeadModel::highPass(double frequency, double corner)
{
    // A power-like ratio without phase: 0 at 0 Hz, 0.5 at the corner, 0.8 an octave above it.
    const double r = (frequency / corner) * (frequency / corner);
    return r / (1.0 + r);
}

std::complex<double> HeadModel::sum(const std::vector<std::complex<double>>& b, const std::vector<double>& p)
{
    std::complex<double> s;
    // p must be at least as long as b, which is why the tables are built up to the order for
    // maxFrequency.
    for (std::size_t m = 0; m < b.size(); ++m)
        s += b[m] * p[m];
    return s;
}

std::complex<double> HeadModel::evaluate(const Source& source, const std::vector<std::complex<double>>& b,
                                         double frequency) const
{
    std::complex<double> value = sum(b, source.directLegendre);
    // The same test as in prepare: without a reflection reflectedLegendre is empty and must not be
    // summed.
    if (source.shoulderWeight > 0.0)
    {
        const double omega = 2.0 * std::numbers::pi * frequency;
        const double gain = params.shoulderReflection * highPass(frequency, params.shoulderCorner);
        value += gain * source.shoulderWeight * std::polar(1.0, -omega * source.shoulderDelay) *
                 sum(b, source.reflectedLegendre);
    }
    // The pinna loss scales direct sound and reflection alike.
    return value * (1.0 - params.pinnaShadow * highPass(frequency, params.pinnaCorner) * source.rearWeight);
}

std::vector<std::complex<double>> HeadModel::leftEar(double frequency) const
{
    const auto b = head.modalCoefficients(frequency);
    std::vector<std::complex<double>> h(prepared.size());
    for (std::size_t d = 0; d < prepared.size(); ++d)
        h[d] = evaluate(prepared[d], b, frequency);
    return h;
}

double HeadModel::arrivalDelay(const Vec3& direction) const
{
    // Rounding can push the dot product just past 1, where acos gives NaN.
    const double cosAngle = std::clamp(ear.dot(direction), -1.0, 1.0);
    const double angle = std::acos(cosAngle);
    const double halfPi = 0.5 * std::numbers::pi;
    // In head radii: 0 facing the ear, 1 at 90 degrees, where both branches meet, and 1 + pi / 2
    // on the far side, about 0.66 ms by default.
    const double path = angle <= halfPi ? 1.0 - cosAngle : 1.0 + angle - halfPi;
    return params.headRadius * path / params.speedOfSound;
}

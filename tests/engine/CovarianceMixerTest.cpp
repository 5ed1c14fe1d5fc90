// The covariance-domain mixing the parametric decoder solves in every band: what it gives
// from prototype signals of a known covariance, with its decorrelated share, against the
// target it was asked for.
#include "CovarianceMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using CovarianceMixer::Complex;
using CovarianceMixer::Hermitian;

// A rank-one covariance: one signal of unit power reaching the channels with gains g0, g1.
Hermitian oneSignal(Complex g0, Complex g1)
{
    return {std::norm(g0), std::norm(g1), g0 * std::conj(g1)};
}

Hermitian withCoherence(double a, double d, Complex coherence)
{
    return {a, d, coherence * std::sqrt(a * d)};
}

// The covariance of the mixing's outputs: the mixed prototypes plus the decorrelated signals,
// which are incoherent with everything else and with each other.
Hermitian delivered(const CovarianceMixer::Solution& s, const Hermitian& prototypes, double decorrelatedPower)
{
    Hermitian c = CovarianceMixer::transform(s.mix, prototypes);
    c.a += s.residual[0] * s.residual[0] * decorrelatedPower;
    c.d += s.residual[1] * s.residual[1] * decorrelatedPower;
    return c;
}

double decorrelatedShare(const CovarianceMixer::Solution& s, const Hermitian& target, double decorrelatedPower)
{
    return (s.residual[0] * s.residual[0] + s.residual[1] * s.residual[1]) * decorrelatedPower / (target.a + target.d);
}

struct Case
{
    const char* name;
    Hermitian target;
    Hermitian prototypes;
    // Most of the target's energy that may come from the decorrelators.
    double decorrelatedAtMost;
    // Least of it, when the prototypes cannot give the target's coherence.
    double decorrelatedAtLeast;
};

// Cardioids facing left and right in a diffuse field have coherence 1/2; a plane wave from 60
// degrees reaches them as 0.933 and 0.067 of its amplitude.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"a plane wave rendered through a response", oneSignal({1.2, 0.1}, std::polar(0.3, -1.0)),
         oneSignal(0.933, 0.067), 1e-9, 0.0},
        {"a plane wave from straight right (one prototype silent)", oneSignal(std::polar(0.2, 0.7), 1.1),
         oneSignal(0.0, 1.0), 1e-9, 0.0},
        {"diffuse field, ears less coherent than the prototypes", withCoherence(0.8, 0.7, 0.1),
         withCoherence(1.0 / 3.0, 1.0 / 3.0, 0.5), 1e-9, 0.0},
        {"diffuse field, ears more coherent than the prototypes", withCoherence(0.8, 0.7, std::polar(0.9, 0.3)),
         withCoherence(1.0 / 3.0, 1.0 / 3.0, 0.5), 1e-9, 0.0},
        {"a plane wave heard as partly diffuse", withCoherence(1.0, 0.4, std::polar(0.3, 0.5)), oneSignal(0.9, 0.1),
         1.0, 0.5},
        {"prototypes as the target wants them", withCoherence(1.0, 0.5, 0.4), withCoherence(1.0, 0.5, 0.4), 1e-9,
         0.0},
    };
    return all;
}

TEST(CovarianceMixer, DeliversTheTargetCovarianceWithDecorrelationOnlyWhereNeeded)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.name);
        const double power = 0.5; // of each decorrelated signal
        const auto s = CovarianceMixer::solve(c.target, c.prototypes, power);
        const Hermitian out = delivered(s, c.prototypes, power);
        const double scale = c.target.a + c.target.d;
        EXPECT_NEAR(out.a, c.target.a, 1e-9 * scale);
        EXPECT_NEAR(out.d, c.target.d, 1e-9 * scale);
        EXPECT_NEAR(std::abs(out.b), std::abs(c.target.b), 0.02 * scale);
        if (std::abs(c.target.b) > 0.1 * scale)
        {
            EXPECT_NEAR(std::arg(out.b / c.target.b), 0.0, 0.05);
        }
        const double share = decorrelatedShare(s, c.target, power);
        EXPECT_LE(share, c.decorrelatedAtMost);
        EXPECT_GE(share, c.decorrelatedAtLeast);
    }
}

// With prototypes of exactly the target's covariance the mixing leaves each output its own
// prototype: the solution stays as close to the prototypes as it can.
TEST(CovarianceMixer, KeepsPrototypesThatAlreadyHaveTheTargetCovariance)
{
    const Hermitian c = withCoherence(1.0, 0.5, std::polar(0.4, 0.2));
    const auto s = CovarianceMixer::solve(c, c, 1.0);
    EXPECT_NEAR(std::abs(s.mix[0][0] - 1.0), 0.0, 1e-9);
    EXPECT_NEAR(std::abs(s.mix[1][1] - 1.0), 0.0, 1e-9);
    EXPECT_NEAR(std::abs(s.mix[0][1]), 0.0, 1e-9);
    EXPECT_NEAR(std::abs(s.mix[1][0]), 0.0, 1e-9);
}

// A plane wave through a response: both outputs are the one prototype signal, each with its
// gain and phase from the response (their ratio is the response's).
TEST(CovarianceMixer, RendersOneSignalThroughTheTargetsResponse)
{
    const Complex h0 = std::polar(0.8, 0.4), h1 = std::polar(0.3, -1.1);
    const Complex p0 = 0.933, p1 = 0.067; // the signal in the two prototypes
    const auto s = CovarianceMixer::solve(oneSignal(h0, h1), oneSignal(p0, p1), 1.0);
    const Complex y0 = s.mix[0][0] * p0 + s.mix[0][1] * p1;
    const Complex y1 = s.mix[1][0] * p0 + s.mix[1][1] * p1;
    EXPECT_NEAR(std::abs(y0), std::abs(h0), 1e-9);
    EXPECT_NEAR(std::abs(y1), std::abs(h1), 1e-9);
    EXPECT_NEAR(std::arg((y0 / y1) / (h0 / h1)), 0.0, 1e-9);
}

TEST(CovarianceMixer, SilenceGivesNoMixing)
{
    const Hermitian silent{};
    const Hermitian some = withCoherence(1.0, 1.0, 0.5);
    for (const auto& [target, prototypes] : {std::pair{silent, some}, std::pair{some, silent}})
    {
        const auto s = CovarianceMixer::solve(target, prototypes, 1.0);
        for (int e = 0; e < 2; ++e)
        {
            EXPECT_EQ(0.0, s.residual[e]);
            for (int p = 0; p < 2; ++p)
                EXPECT_EQ(Complex(0.0), s.mix[e][p]);
        }
    }
}
} // namespace

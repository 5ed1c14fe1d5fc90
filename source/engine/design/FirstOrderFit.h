#pragma once

#include "Crossfade.h"
#include "SmallMatrix.h"

#include <array>
#include <complex>
#include <limits>
#include <vector>

// The per-frequency fit behind every decode that is designed from many directions (the
// built-in bank's head model, a listener's measured set): the four gains, W, X, Y and Z,
// with which one ear's decoding filters turn a plane wave's encoding into that ear's
// response, fitted over the directions at one frequency.
//
// Below the transition it is the (weighted, regularised) least-squares fit of the complex
// responses, which keeps the interaural time difference. Above it the fit gives up the phase
// and matches only the magnitude (iterating: take the phase of the current fit, solve again),
// because four first-order channels cannot follow the phase of a head response there and
// chasing it costs level and interaural level difference. The iteration starts from the fit
// of time-aligned responses, which the caller supplies; in the transition band part of the
// target is still that complex response. The result is equalised to the responses'
// diffuse-field power.
class FirstOrderFit
{
  public:
    using Encoding = std::array<double, 4>;
    using Gains = std::array<std::complex<double>, 4>;
    using Values = std::vector<std::complex<double>>;

    struct Settings
    {
        Crossfade transition{1200.0, 1800.0}; // from the complex fit to the magnitude fit
        int iterations = 20;
        // Relative to the mean diagonal of the normal equations, per channel W, X, Y, Z: what
        // the directions leave undetermined goes to zero in proportion.
        double regularisation = 1e-3;
        std::array<double, 4> channelRegularisation{1.0, 1.0, 1.0, 1.0};
        // Bound of the diffuse-field equaliser, against responses that no first-order pattern
        // comes near.
        double maxEqualiser = std::numeric_limits<double>::infinity();
    };

    // One encoding per direction, and the share of the sphere each direction stands for (any
    // scale; equal weights for evenly spread directions).
    FirstOrderFit(std::vector<Encoding> encodings, std::vector<double> weights, const Settings& settings);

    // What the engine receives for a plane wave of unit amplitude from the unit direction
    // (x front, y left, z up): W at the FuMa weighting 1/sqrt(2), then X, Y, Z.
    static Encoding planeWave(double x, double y, double z);

    const Settings& settings() const { return config; }
    int numDirections() const { return static_cast<int>(encodings.size()); }

    // The equalised gains at one frequency. `aligned` (the responses moved to a common
    // arrival time) is read only where the transition's share at that frequency is above 0.
    Gains design(const Values& response, const Values& aligned, double frequency) const;

    // The least-squares gains for a complex target per direction.
    Gains solve(const Values& target) const;
    // `g` scaled to the diffuse-field power of the responses (what design() does to its fit).
    Gains equalised(Gains g, const Values& response) const;
    // What the gains give for every direction.
    Values fit(const Gains& g) const;

  private:
    Gains fitMagnitude(const Values& response, const Values& aligned, double share) const;
    // Weighted mean of |value|^2 over the directions.
    double diffuseFieldPower(const Values& values) const;

    Settings config;
    std::vector<Encoding> encodings;
    std::vector<Encoding> weightedEncodings; // weight share times encoding
    std::vector<double> weights;
    double totalWeight = 0.0;
    SmallMatrix::Matrix4 inverseNormal{};
};

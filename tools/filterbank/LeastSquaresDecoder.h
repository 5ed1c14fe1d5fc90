#pragma once

#include "Crossfade.h"
#include "EarSpectra.h"
#include "HeadModel.h"

#include <array>
#include <complex>
#include <vector>

// Per-frequency least-squares fit of the four channel gains that map the plane-wave
// encoding onto the head model over a dense, even set of directions. Above about 1.5 kHz
// the fit gives up the phase and matches only the magnitude (iterating: take the phase of
// the current fit, solve again), because four first-order channels cannot follow the phase
// of a head response there and chasing it costs level and interaural level difference. The
// iteration starts from the fit of time-aligned responses. The two fits are cross-faded over
// a transition band, and the result is equalised to the model's diffuse-field power.
class LeastSquaresDecoder
{
  public:
    struct Settings
    {
        Crossfade transition{1200.0, 1800.0}; // from the complex fit to the magnitude fit
        int iterations = 20;
        double regularisation = 1e-3; // relative to the mean diagonal of the normal equations
    };

    LeastSquaresDecoder(const HeadModel& model, const Settings& settings);

    EarSpectra design(double sampleRate, int fftSize) const;

    // n nearly even directions on a Fibonacci spiral.
    static std::vector<Vec3> evenDirections(int n);

  private:
    using Gains = std::array<std::complex<double>, 4>;

    Gains solve(const std::vector<std::complex<double>>& target) const;
    std::vector<std::complex<double>> fit(const Gains& g) const;
    Gains fitMagnitude(const std::vector<std::complex<double>>& response,
                       const std::vector<std::complex<double>>& aligned, double share) const;
    static double diffuseFieldPower(const std::vector<std::complex<double>>& values);

    const HeadModel& head;
    Settings config;
    std::vector<std::array<double, 4>> encodings;
    std::vector<double> arrivalDelays;
    double centreDelay = 0.0;
    std::array<std::array<double, 4>, 4> inverseNormal{};
};

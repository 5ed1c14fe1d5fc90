#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Band-limited sample-rate conversion of finite signals (impulse responses) with a
// Kaiser-windowed sinc kernel evaluated at every output instant, for any pair of integer
// rates. Every pair of rates uses the same prototype kernel, stretched to its cutoff; the
// prototype is tabulated once per process, finely enough (kernelTableDensity points per
// zero crossing, linearly interpolated) that the table adds less error than the window
// leaves.
//
// The kernel's passband ends at passbandFraction of the lower of the two Nyquist
// frequencies and its stopband starts at that Nyquist frequency, so nothing above the new
// Nyquist frequency folds back when the rate goes down, and no image of the old spectrum
// appears when it goes up. The Kaiser window is sized for stopbandAttenuationDb.
//
// Output sample j lies at input time (j - lead) * source / target: with lead 0, sample 0
// stays aligned, and the kernel is symmetric, so onsets keep their timing. A signal that
// starts right at its first sample rings before it once band-limited; a lead of
// leadFor(0) output samples leaves room for all of that. Input outside the signal counts
// as zero. Signal values are preserved (a sine keeps its amplitude); callers
// that resample impulse responses and want the same filter gain scale by source / target.
// Equal rates copy the input, times gain (bit for bit at gain 1).
class Resampler
{
  public:
    static constexpr double passbandFraction = 0.9;
    static constexpr double stopbandAttenuationDb = 120.0;
    static constexpr int kernelTableDensity = 2048;

    // Both rates must be nonzero.
    Resampler(uint32_t sourceRate, uint32_t targetRate);

    bool isIdentity() const { return sourceRate == targetRate; }

    // ceil(inputLength * target / source), computed exactly.
    size_t outputLength(size_t inputLength) const;

    // Resamples numSignals signals stored back to back (signal k at input + k * inputLength)
    // into output (signal k at output + k * outputLength) and multiplies them by gain. The
    // kernel weights of each output instant are computed once and used for every signal.
    // Allocates scratch: not for the audio thread.
    void process(const float* input, size_t inputLength, float* output, size_t outputLength,
                 size_t numSignals = 1, double gain = 1.0, size_t lead = 0) const;

    // Output samples of lead that hold all the ringing ahead of a signal whose first
    // leadingZeros input samples are zero; 0 at equal rates.
    size_t leadFor(size_t leadingZeros) const;

  private:
    double kernel(double x) const;
    size_t computeWeights(double t, size_t inputLength, size_t& first, std::vector<double>& weights) const;
    // Half the prototype's span, in zero crossings.
    static double prototypeHalfWidth();
    // sinc(u) times the Kaiser window over prototypeHalfWidth(), at u = i / kernelTableDensity.
    static const std::vector<double>& prototypeTable();
    static double besselI0(double x);

    uint32_t sourceRate;
    uint32_t targetRate;
    double cutoff;    // -6 dB point, cycles per input sample
    double halfWidth; // input samples
};

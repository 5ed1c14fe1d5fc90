#pragma once

#include <complex>
#include <vector>

// Radix-2 FFT in double precision for a power-of-two size, with the two real-signal
// operations the filter designs need (the built-in bank's generator, the decode of SOFA sets).
// Plain C++ and allocation at will: for design work, never for the audio thread.
class Fft
{
  public:
    explicit Fft(int size);

    int size() const { return n; }

    // In place, unscaled: sum x[n] e^{-+2 pi i k n / size}.
    void transform(std::vector<std::complex<double>>& x, bool inverse) const;

    // From the half spectrum (size / 2 + 1 bins) to size real samples, scaled by 1 / size.
    // The imaginary parts of the DC and Nyquist bins are ignored.
    std::vector<double> toTime(const std::vector<std::complex<double>>& halfSpectrum) const;

    // The minimum-phase half spectrum with the given magnitudes (all above zero), from the
    // folded real cepstrum.
    std::vector<std::complex<double>> minimumPhase(const std::vector<double>& halfMagnitude) const;

  private:
    int n;
    std::vector<std::complex<double>> twiddles;
};

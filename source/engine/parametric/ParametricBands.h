#pragma once

#include <array>

// The bands in which the parametric decoder estimates where the sound comes from and how
// diffuse it is, and solves its mixing: the bins of its 1024-point transform, one bin a band at
// the bottom, then bands of about a fifth of an octave (finer than the third-octave resolution
// of hearing's spectral cues), and one band for everything above 20 kHz.
class ParametricBands
{
  public:
    static constexpr int fftSize = 1024;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int maxBands = 64;
    // Width of a band over its first bin, once bands are wider than one bin.
    static constexpr double widthRatio = 1.148698354997035; // 2^(1/5)
    static constexpr double topBandFrom = 20000.0;

    explicit ParametricBands(double sampleRate);

    double sampleRate() const { return rate; }
    int count() const { return bands; }
    // Bins [firstBin(b), endBin(b)) form band b; band 0 starts at DC, the last ends at Nyquist.
    int firstBin(int band) const { return edges[static_cast<std::size_t>(band)]; }
    int endBin(int band) const { return edges[static_cast<std::size_t>(band) + 1]; }
    // The frequencies the band's bins stand for: from half a bin below its first to half a bin
    // below the next band's first (0 and the Nyquist frequency at the ends).
    double lowHz(int band) const;
    double highHz(int band) const;
    // The mean frequency of its bins.
    double centreHz(int band) const;
    double binHz() const { return rate / fftSize; }

  private:
    double rate;
    int bands = 0;
    std::array<int, maxBands + 1> edges{};
};

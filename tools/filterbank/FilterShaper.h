#pragma once

#include "EarSpectra.h"
#include "Fft.h"
#include "HeadModelSet.h"

#include <array>
#include <vector>

// Turns one ear's decoding spectra into the four 512-tap filters of a table: sets the level,
// delays the first contact of a wavefront by a whole number of taps, tapers the top of the
// band, goes to the time domain and fades both ends.
class FilterShaper
{
  public:
    static constexpr int numTaps = 512;

    struct Settings
    {
        double bulkDelay = 0.5e-3;       // seconds from tap 0 to the first contact, rounded to taps
        double taperFrom = 0.9;          // share of the Nyquist frequency where the taper starts
        double levelFrom = HeadModelSet::levelFromHz; // the band in which the level is set
        double levelTo = HeadModelSet::levelToHz;
        double diffuseFieldPower = HeadModelSet::diffuseFieldPower; // over directions and that band
        double fadeInDuration = 0.2e-3;  // seconds of raised-cosine fade at the start
        double fadeOutDuration = 0.5e-3; // seconds of raised-cosine fade at the end
    };

    struct Filters
    {
        std::array<std::vector<float>, 4> taps;
        double gain = 0.0;         // linear gain that set the level
        double energyAhead = 0.0;  // share of the energy before tap 0, cut off
        double energyFaded = 0.0;  // share taken away by the fades
        double energyBeyond = 0.0; // share after the last tap, cut off
    };

    FilterShaper(double sampleRate, int fftSize, const Settings& settings);

    Filters shape(const EarSpectra& spectra) const;

  private:
    double levelGain(const EarSpectra& spectra) const;
    std::vector<std::complex<double>> makeTaper() const;

    double rate;
    int size;
    Settings config;
    Fft fft;
    int delayTaps;
    std::vector<std::complex<double>> taper;
    std::vector<double> window;
};

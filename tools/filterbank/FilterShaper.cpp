#include "FilterShaper.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

FilterShaper::FilterShaper(double sampleRate, int fftSize, const Settings& settings)
    : rate(sampleRate), size(fftSize), config(settings), fft(fftSize),
      delayTaps(static_cast<int>(std::lround(settings.bulkDelay * sampleRate))), window(numTaps, 1.0)
{
    // The decodes that fit only magnitudes ring a little ahead of the wavefront; the bulk
    // delay leaves room for that, and the fade-in makes its cut-off smooth. The fade-out
    // does the same for the tail. Both reach zero one tap outside the filter.
    const auto taps = [&](double seconds) { return std::min(numTaps / 2, static_cast<int>(std::lround(seconds * rate))); };
    const int in = taps(config.fadeInDuration);
    const int out = taps(config.fadeOutDuration);
    for (int i = 0; i < in; ++i)
        window[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(std::numbers::pi * (i + 1.0) / (in + 1.0));
    for (int i = 0; i < out; ++i)
        window[static_cast<std::size_t>(numTaps - out + i)] =
            0.5 + 0.5 * std::cos(std::numbers::pi * (i + 1.0) / (out + 1.0));
}

double FilterShaper::levelGain(const EarSpectra& spectra) const
{
    // Mean over directions of |sum of channel gain times encoding|^2 is
    // |W|^2 / 2 + (|X|^2 + |Y|^2 + |Z|^2) / 3 for a W at the FuMa weighting.
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < spectra.numBins(); ++k)
    {
        const double frequency = k * rate / size;
        if (frequency < config.levelFrom || frequency > config.levelTo)
            continue;
        const auto bin = static_cast<std::size_t>(k);
        sum += std::norm(spectra.channel[0][bin]) / 2.0 +
               (std::norm(spectra.channel[1][bin]) + std::norm(spectra.channel[2][bin]) +
                std::norm(spectra.channel[3][bin])) /
                   3.0;
        ++count;
    }
    return std::sqrt(config.diffuseFieldPower / (sum / count));
}

double FilterShaper::taper(int bin) const
{
    // A head response does not fall off towards the Nyquist frequency; a response cut off
    // there rings like a sinc for the whole filter. A raised cosine over the top of the band
    // keeps the filters short.
    const double share = 2.0 * bin / size;
    if (share <= config.taperFrom)
        return 1.0;
    return 0.5 + 0.5 * std::cos(std::numbers::pi * (share - config.taperFrom) / (1.0 - config.taperFrom));
}

FilterShaper::Filters FilterShaper::shape(const EarSpectra& spectra) const
{
    Filters out;
    out.gain = levelGain(spectra);

    double kept = 0.0;
    double total = 0.0;
    for (std::size_t c = 0; c < 4; ++c)
    {
        std::vector<std::complex<double>> delayed(spectra.channel[c].size());
        for (std::size_t k = 0; k < delayed.size(); ++k)
        {
            // Whole taps, so that the sharp onset of the ear nearest the source stays on a tap.
            const double phase = -2.0 * std::numbers::pi * static_cast<double>(k) * delayTaps / size;
            const int bin = static_cast<int>(k);
            delayed[k] = out.gain * taper(bin) * spectra.channel[c][k] * std::polar(1.0, phase);
        }
        const auto response = fft.toTime(delayed);

        out.taps[c].resize(numTaps);
        for (std::size_t n = 0; n < response.size(); ++n)
        {
            total += response[n] * response[n];
            if (n < numTaps)
            {
                const double tap = response[n] * window[n];
                kept += tap * tap;
                out.taps[c][n] = static_cast<float>(tap);
            }
        }
    }
    out.discardedEnergy = 1.0 - kept / total;
    return out;
}

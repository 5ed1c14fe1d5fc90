#include "FilterShaper.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

FilterShaper::FilterShaper(double sampleRate, int fftSize, const Settings& settings)
    : rate(sampleRate), size(fftSize), config(settings), fft(fftSize),
      delayTaps(static_cast<int>(std::lround(settings.bulkDelay * sampleRate))), taper(makeTaper()),
      window(numTaps, 1.0)
{
    // The decodes that fit only magnitudes ring a little ahead of the wavefront; the bulk
    // delay leaves room for that, and the fade-in makes its cut-off smooth. The fade-out
    // does the same for the tail. Both reach zero one tap outside the filter.
    const auto taps = [&](double seconds)
    { return std::min(numTaps / 2, static_cast<int>(std::lround(seconds * rate))); };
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
    // |W|^2 / 2 + (|X|^2 + |Y|^2 + |Z|^2) / 3 for a W at the FuMa weighting. Across the band
    // every octave counts the same, as it does for the ear, hence the weight 1 / f.
    double sum = 0.0;
    double weights = 0.0;
    for (int k = 0; k < spectra.numBins(); ++k)
    {
        const double frequency = k * rate / size;
        if (frequency < config.levelFrom || frequency > config.levelTo)
            continue;
        const auto bin = static_cast<std::size_t>(k);
        const double power = std::norm(spectra.channel[0][bin]) / 2.0 +
                             (std::norm(spectra.channel[1][bin]) + std::norm(spectra.channel[2][bin]) +
                              std::norm(spectra.channel[3][bin])) /
                                 3.0;
        sum += power / frequency;
        weights += 1.0 / frequency;
    }
    return std::sqrt(config.diffuseFieldPower / (sum / weights));
}

std::vector<std::complex<double>> FilterShaper::makeTaper() const
{
    // A head response does not fall off towards the Nyquist frequency; one cut off there
    // rings like a sinc for the whole filter. A raised cosine over the top of the band, made
    // minimum-phase so that its own ringing follows the wavefront instead of preceding it,
    // keeps the filters short. It stops at -60 dB, where the logarithm is still finite.
    std::vector<double> magnitude(static_cast<std::size_t>(size / 2 + 1), 1.0);
    for (std::size_t k = 0; k < magnitude.size(); ++k)
    {
        const double share = 2.0 * static_cast<double>(k) / size;
        if (share > config.taperFrom)
            magnitude[k] = std::max(1e-3, 0.5 + 0.5 * std::cos(std::numbers::pi * (share - config.taperFrom) /
                                                               (1.0 - config.taperFrom)));
    }
    return fft.minimumPhase(magnitude);
}

FilterShaper::Filters FilterShaper::shape(const EarSpectra& spectra) const
{
    Filters out;
    out.gain = levelGain(spectra);

    // Energy shares, for the summary: before tap 0 (the second half of the FFT period, which
    // is negative time), removed by the fades, and after the last tap.
    double ahead = 0.0;
    double faded = 0.0;
    double beyond = 0.0;
    double total = 0.0;
    for (std::size_t c = 0; c < 4; ++c)
    {
        std::vector<std::complex<double>> delayed(spectra.channel[c].size());
        for (std::size_t k = 0; k < delayed.size(); ++k)
        {
            // Whole taps, so that the sharp onset of the ear nearest the source stays on a tap.
            const double phase = -2.0 * std::numbers::pi * static_cast<double>(k) * delayTaps / size;
            delayed[k] = out.gain * taper[k] * spectra.channel[c][k] * std::polar(1.0, phase);
        }
        const auto response = fft.toTime(delayed);

        out.taps[c].resize(numTaps);
        for (std::size_t n = 0; n < response.size(); ++n)
        {
            const double energy = response[n] * response[n];
            total += energy;
            if (n < numTaps)
            {
                const double tap = response[n] * window[n];
                faded += energy - tap * tap;
                out.taps[c][n] = static_cast<float>(tap);
            }
            else if (n < response.size() / 2)
                beyond += energy;
            else
                ahead += energy;
        }
    }
    out.energyAhead = ahead / total;
    out.energyFaded = faded / total;
    out.energyBeyond = beyond / total;
    return out;
}

#pragma once

// The cues a listener takes from a pair of ear responses to noise: the interaural level
// difference over 1 to 8 kHz and the interaural time difference below 1.2 kHz, from the
// cross-correlation of the two ears. White noise through the responses is taken by its
// expectation (the responses' own spectra), so the figures carry no random scatter.

#include "Fft.h"
#include "PeakVertex.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace binaural_cues
{
struct Cues
{
    double ildDb = 0.0;       // left minus right; positive for a source on the left
    double itdSeconds = 0.0;  // right arrival minus left arrival; positive for a source on the left
};

inline Cues measure(const std::vector<double>& left, const std::vector<double>& right, double rate)
{
    std::size_t size = 1024;
    while (size < 4 * std::max(left.size(), right.size()))
        size *= 2;
    const Fft fft(static_cast<int>(size));
    auto spectrum = [&](const std::vector<double>& h)
    {
        std::vector<std::complex<double>> x(size);
        std::copy(h.begin(), h.end(), x.begin());
        fft.transform(x, false);
        return x;
    };
    const auto l = spectrum(left);
    const auto r = spectrum(right);

    Cues cues;
    double powerLeft = 0.0, powerRight = 0.0;
    std::vector<std::complex<double>> cross(size / 2 + 1);
    for (std::size_t k = 0; k <= size / 2; ++k)
    {
        const double f = static_cast<double>(k) * rate / static_cast<double>(size);
        if (f >= 1000.0 && f <= 8000.0)
        {
            powerLeft += std::norm(l[k]);
            powerRight += std::norm(r[k]);
        }
        if (f <= 1200.0)
            cross[k] = l[k] * std::conj(r[k]);
    }
    cues.ildDb = 10.0 * std::log10(powerLeft / powerRight);

    // c[lag] = sum of left[n + lag] right[n]: its peak lies at the left arrival minus the
    // right arrival. Searched within +-1 ms, refined by a parabola through the peak.
    const auto c = fft.toTime(cross);
    const int maxLag = static_cast<int>(std::ceil(1e-3 * rate));
    const auto at = [&](int lag) { return c[static_cast<std::size_t>((lag + static_cast<int>(size)) % static_cast<int>(size))]; };
    int best = -maxLag;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (at(lag) > at(best))
            best = lag;
    cues.itdSeconds = -peakVertex(at, best) / rate;
    return cues;
}
} // namespace binaural_cues

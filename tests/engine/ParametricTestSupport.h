#pragma once

// Signals, renderings and measurements shared by the parametric decoder's tests: plane waves
// of noise encoded to B-format, the decoder driven block by block, reference renderings
// through a set's own responses, and what a listener takes from two ears (third-octave band
// levels, interaural level and time differences, interaural coherence), all from long-term
// spectra so that the same noise through two renderings gives directly comparable figures.

#include "Fft.h"
#include "ParametricDecoder.h"
#include "PeakVertex.h"
#include "SofaHrirSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

namespace paramtest
{
using Signal = std::vector<double>;
using BFormat = std::array<Signal, 4>;
using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;

struct Ears
{
    Signal left, right;
};

struct Direction
{
    double azimuth = 0.0;   // degrees, counter-clockwise from the front
    double elevation = 0.0; // degrees
};

inline Signal gaussianNoise(std::size_t length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Signal s(length);
    for (double& v : s)
        v = normal(rng);
    return s;
}

// A plane wave of signal s from the direction, at FuMa W weighting.
inline BFormat planeWave(const Signal& s, Direction d)
{
    const double a = d.azimuth * pi / 180.0, e = d.elevation * pi / 180.0;
    const double gains[4] = {std::sqrt(0.5), std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
    BFormat b;
    for (std::size_t c = 0; c < 4; ++c)
    {
        b[c].resize(s.size());
        for (std::size_t n = 0; n < s.size(); ++n)
            b[c][n] = gains[c] * s[n];
    }
    return b;
}

inline BFormat add(const BFormat& x, const BFormat& y)
{
    BFormat sum = x;
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t n = 0; n < sum[c].size(); ++n)
            sum[c][n] += y[c][n];
    return sum;
}

// The decoder's output for the whole signal, driven in blocks of `block` samples (its latency
// stays in the output).
inline Ears render(ParametricDecoder& decoder, const BFormat& in, int block = 512)
{
    const std::size_t length = in[0].size();
    Ears out{Signal(length), Signal(length)};
    std::vector<float> buffers[6];
    for (auto& b : buffers)
        b.resize(static_cast<std::size_t>(block));
    for (std::size_t start = 0; start < length; start += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), length - start));
        for (std::size_t c = 0; c < 4; ++c)
            for (int i = 0; i < n; ++i)
                buffers[c][static_cast<std::size_t>(i)] = static_cast<float>(in[c][start + static_cast<std::size_t>(i)]);
        const float* inputs[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
        float* outputs[2] = {buffers[4].data(), buffers[5].data()};
        decoder.process(inputs, outputs, n);
        for (int i = 0; i < n; ++i)
        {
            out.left[start + static_cast<std::size_t>(i)] = buffers[4][static_cast<std::size_t>(i)];
            out.right[start + static_cast<std::size_t>(i)] = buffers[5][static_cast<std::size_t>(i)];
        }
    }
    return out;
}

// x convolved with h, cut to the length of x, delayed by `delay` samples.
inline Signal convolve(const Signal& x, const Signal& h, std::size_t delay = 0)
{
    std::size_t size = 1024;
    while (size < x.size() + h.size())
        size *= 2;
    const Fft fft(static_cast<int>(size));
    std::vector<Complex> a(size), b(size);
    std::copy(x.begin(), x.end(), a.begin());
    std::copy(h.begin(), h.end(), b.begin());
    fft.transform(a, false);
    fft.transform(b, false);
    for (std::size_t k = 0; k < size; ++k)
        a[k] *= b[k] / static_cast<double>(size);
    fft.transform(a, true);
    Signal y(x.size(), 0.0);
    for (std::size_t n = delay; n < y.size(); ++n)
        y[n] = a[n - delay].real();
    return y;
}

// The response of measurement (azimuth, elevation) of the set, with its onset delays; fails
// the test when the set has no such measurement.
inline Ears measuredResponse(const SofaHrirSet& set, Direction d)
{
    for (int m = 0; m < set.measurementCount; ++m)
    {
        const auto i = static_cast<std::size_t>(m);
        const double da = std::remainder(set.azimuth[i] - d.azimuth, 360.0);
        if (std::abs(da) < 0.01 && std::abs(set.elevation[i] - d.elevation) < 0.01)
        {
            Ears h;
            for (int ear = 0; ear < 2; ++ear)
            {
                Signal& out = ear == 0 ? h.left : h.right;
                const int delay = std::max(0, set.delays[2 * i + static_cast<std::size_t>(ear)]);
                out.assign(static_cast<std::size_t>(delay + set.irLength), 0.0);
                const float* r = set.impulseResponses.data() + (2 * i + static_cast<std::size_t>(ear)) *
                                                                  static_cast<std::size_t>(set.irLength);
                for (int n = 0; n < set.irLength; ++n)
                    out[static_cast<std::size_t>(delay + n)] = r[n];
            }
            return h;
        }
    }
    ADD_FAILURE() << "no measurement at " << d.azimuth << ", " << d.elevation;
    return {};
}

// Long-term spectra of two ears from `from` to `to`: Hann-windowed segments, half overlapping.
struct Spectra
{
    double binHz = 0.0;
    std::vector<double> left, right;
    std::vector<Complex> cross; // left times conjugate right
};

inline Spectra longTermSpectra(const Ears& ears, std::size_t from, std::size_t to, double rate,
                               std::size_t segment = 4096)
{
    const Fft fft(static_cast<int>(segment));
    Spectra s;
    s.binHz = rate / static_cast<double>(segment);
    s.left.assign(segment / 2 + 1, 0.0);
    s.right.assign(segment / 2 + 1, 0.0);
    s.cross.assign(segment / 2 + 1, 0.0);
    std::vector<double> window(segment);
    for (std::size_t n = 0; n < segment; ++n)
        window[n] = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(n) / static_cast<double>(segment));
    for (std::size_t start = from; start + segment <= to; start += segment / 2)
    {
        std::vector<Complex> x(segment);
        for (std::size_t n = 0; n < segment; ++n)
            x[n] = Complex(ears.left[start + n] * window[n], ears.right[start + n] * window[n]);
        fft.transform(x, false);
        for (std::size_t k = 0; k <= segment / 2; ++k)
        {
            const Complex mirror = std::conj(x[(segment - k) % segment]);
            const Complex l = 0.5 * (x[k] + mirror);
            const Complex r = Complex(0.0, -0.5) * (x[k] - mirror);
            s.left[k] += std::norm(l);
            s.right[k] += std::norm(r);
            s.cross[k] += l * std::conj(r);
        }
    }
    return s;
}

// Third-octave bands from 200 Hz to 16 kHz.
inline std::vector<double> thirdOctaveCentres()
{
    std::vector<double> centres;
    for (int k = 0; k <= 19; ++k)
        centres.push_back(200.0 * std::pow(2.0, k / 3.0));
    return centres;
}

// Sum of `values` over the bins of the third-octave band around `centre`.
template <typename T>
T bandSum(const std::vector<T>& values, double binHz, double centre)
{
    const double low = centre * std::pow(2.0, -1.0 / 6.0), high = centre * std::pow(2.0, 1.0 / 6.0);
    T sum{};
    for (std::size_t k = 0; k < values.size(); ++k)
    {
        const double f = static_cast<double>(k) * binHz;
        if (f >= low && f < high)
            sum += values[k];
    }
    return sum;
}

template <typename T>
T rangeSum(const std::vector<T>& values, double binHz, double low, double high)
{
    T sum{};
    for (std::size_t k = 0; k < values.size(); ++k)
    {
        const double f = static_cast<double>(k) * binHz;
        if (f >= low && f <= high)
            sum += values[k];
    }
    return sum;
}

inline double decibels(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-30));
}

// What a listener takes from one rendering of a plane wave.
struct Listening
{
    std::vector<double> leftDb, rightDb; // per third-octave band
    double ildDb = 0.0;                  // 1 to 8 kHz, left minus right
    double itdSeconds = 0.0;             // right arrival minus left arrival, below 1.2 kHz
    double highItdSeconds = 0.0;         // the same from 2 to 16 kHz
};

// The interaural time difference from the cross-spectrum between `low` and `high` Hz: the lag
// of the peak of the ears' cross-correlation within +-1 ms, refined by a parabola. Below
// 1.2 kHz it is the time difference of the waveforms; from 2 kHz up, where hearing follows
// the envelopes instead, that of the envelopes' fine timing.
inline double timeDifference(const Spectra& s, double rate, double low = 0.0, double high = 1200.0)
{
    const std::size_t size = 2 * (s.cross.size() - 1);
    std::vector<Complex> x(size);
    for (std::size_t k = 0; k < s.cross.size(); ++k)
        if (static_cast<double>(k) * s.binHz >= low && static_cast<double>(k) * s.binHz <= high)
        {
            x[k] = s.cross[k];
            if (k > 0 && k < size / 2)
                x[size - k] = std::conj(s.cross[k]);
        }
    const Fft fft(static_cast<int>(size));
    fft.transform(x, true);
    const int maxLag = static_cast<int>(std::ceil(1e-3 * rate));
    const auto at = [&](int lag) { return x[static_cast<std::size_t>((lag + static_cast<int>(size)) % static_cast<int>(size))].real(); };
    int best = -maxLag;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (at(lag) > at(best))
            best = lag;
    return -peakVertex(at, best) / rate;
}

inline Listening listen(const Ears& ears, std::size_t from, double rate)
{
    const Spectra s = longTermSpectra(ears, from, ears.left.size(), rate);
    Listening l;
    for (const double c : thirdOctaveCentres())
    {
        l.leftDb.push_back(decibels(bandSum(s.left, s.binHz, c)));
        l.rightDb.push_back(decibels(bandSum(s.right, s.binHz, c)));
    }
    l.ildDb = decibels(rangeSum(s.left, s.binHz, 1000.0, 8000.0)) - decibels(rangeSum(s.right, s.binHz, 1000.0, 8000.0));
    l.itdSeconds = timeDifference(s, rate);
    l.highItdSeconds = timeDifference(s, rate, 2000.0, 16000.0);
    return l;
}

// Pearson correlation of two equally long series.
inline double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double n = static_cast<double>(a.size());
    double ma = 0.0, mb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ma += a[i] / n;
        mb += b[i] / n;
    }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}
} // namespace paramtest

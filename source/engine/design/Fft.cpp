/*
 * Runs an iterative FFT on forward twiddles tabulated once at construction. toTime mirrors a half
 * spectrum before the inverse transform; minimumPhase passes log magnitudes through toTime, folds
 * the result and transforms forward again. A vector given to transform must hold n values.
 */
#include "Fft.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

Fft::Fft(int size) : n(size)
{
    for (int k = 0; k < n / 2; ++k)
        twiddles.push_back(std::polar(1.0, -2.0 * std::numbers::pi * k / n));
}

void Fft::transform(std::vector<std::complex<double>>& x, bool inverse) const
{
    const auto size = static_cast<std::size_t>(n);
    // j follows i with its bits reversed, by a carry that runs from the top bit down: for size 8
    // it goes 4, 2, 6, 1. Swapping only when i < j exchanges each pair once.
    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= size; len <<= 1)
    {
        // One table serves every stage: at size 8, len 2 reads only entry 0 and len 8 reads
        // entries 0 to 3.
        const std::size_t stride = size / len;
        for (std::size_t start = 0; start < size; start += len)
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const auto w = inverse ? std::conj(twiddles[k * stride]) : twiddles[k * stride];
                const auto t = w * x[start + k + len / 2];
                x[start + k + len / 2] = x[start + k] - t;
                x[start + k] += t;
            }
    }
}

std::vector<double> Fft::toTime(const std::vector<std::complex<double>>& halfSpectrum) const
{
    const auto size = static_cast<std::size_t>(n);
    std::vector<std::complex<double>> x(size);
    x[0] = halfSpectrum[0].real();
    x[size / 2] = halfSpectrum[size / 2].real();
    // The conjugate mirror makes the result real, so dropping the imaginary parts below loses only
    // rounding.
    for (std::size_t k = 1; k < size / 2; ++k)
    {
        x[k] = halfSpectrum[k];
        x[size - k] = std::conj(halfSpectrum[k]);
    }
    transform(x, true);

    std::vector<double> out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = x[i].real() / static_cast<double>(n);
    return out;
}

std::vector<std::complex<double>> Fft::minimumPhase(const std::vector<double>& halfMagnitude) const
{
    std::vector<std::complex<double>> logMagnitude(halfMagnitude.size());
    for (std::size_t k = 0; k < halfMagnitude.size(); ++k)
        logMagnitude[k] = std::log(halfMagnitude[k]);
    const auto cepstrum = toTime(logMagnitude);

    // Keep the causal half of the cepstrum, doubled.
    const auto size = static_cast<std::size_t>(n);
    std::vector<std::complex<double>> folded(size);
    // Entries 0 and size / 2 are their own mirror images and stay single. The transform's real
    // part is then still the log magnitude, and its imaginary part is the phase.
    folded[0] = cepstrum[0];
    for (std::size_t i = 1; i < size / 2; ++i)
        folded[i] = 2.0 * cepstrum[i];
    folded[size / 2] = cepstrum[size / 2];
    transform(folded, false);

    std::vector<std::complex<double>> spectrum(halfMagnitude.size());
    for (std::size_t k = 0; k < spectrum.size(); ++k)
        spectrum[k] = std::exp(folded[k]);
    return spectrum;
}

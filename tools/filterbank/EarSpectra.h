#pragma once

#include <array>
#include <complex>
#include <vector>

// The decoding filters of one ear as half spectra (bins 0 to fftSize / 2) for the
// channels W, X, Y, Z, timed from the moment a plane wave first touches the head.
struct EarSpectra
{
    static constexpr int numChannels = 4;
    std::array<std::vector<std::complex<double>>, numChannels> channel;

    explicit EarSpectra(int numBins)
    {
        for (auto& c : channel)
            c.assign(static_cast<size_t>(numBins), {});
    }

    int numBins() const { return static_cast<int>(channel[0].size()); }
};

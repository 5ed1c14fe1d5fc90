#include "CubeDecoder.h"

#include <cmath>
#include <cstddef>

CubeDecoder::CubeDecoder(const HeadModel& model, const Crossfade& crossover) : head(model), bands(crossover)
{
}

std::vector<Vec3> CubeDecoder::corners()
{
    const double s = 1.0 / std::sqrt(3.0);
    std::vector<Vec3> c;
    for (const double z : {s, -s})
        for (const double x : {s, -s})
            for (const double y : {s, -s})
                c.push_back({x, y, z});
    return c;
}

EarSpectra CubeDecoder::design(double sampleRate, int fftSize) const
{
    // A plane wave from u, encoded as W = 1/sqrt(2), (X, Y, Z) = u, feeds loudspeaker d with
    //     (omni * sqrt(2) W + 3 * directional * d.(X, Y, Z)) / 8.
    // Exact decode: omni = directional = 1. Max-rE: directional = omni / sqrt(3), and
    // omni = sqrt(2) keeps the diffuse-field energy of the exact decode.
    const double highOmni = std::sqrt(2.0);
    const double highDirectional = std::sqrt(2.0 / 3.0);
    const auto& speakers = head.directions();
    const double n = static_cast<double>(speakers.size());

    EarSpectra spectra(fftSize / 2 + 1);
    for (int k = 0; k < spectra.numBins(); ++k)
    {
        const double frequency = k * sampleRate / fftSize;
        const double share = bands.share(frequency);
        const double omni = 1.0 + share * (highOmni - 1.0);
        const double directional = 1.0 + share * (highDirectional - 1.0);
        const auto response = head.leftEar(frequency);
        const auto bin = static_cast<std::size_t>(k);
        for (std::size_t s = 0; s < speakers.size(); ++s)
        {
            const auto& d = speakers[s];
            spectra.channel[0][bin] += omni * std::sqrt(2.0) / n * response[s];
            spectra.channel[1][bin] += 3.0 * directional / n * d.x * response[s];
            spectra.channel[2][bin] += 3.0 * directional / n * d.y * response[s];
            spectra.channel[3][bin] += 3.0 * directional / n * d.z * response[s];
        }
    }
    return spectra;
}

#include "ProjectionDecoder.h"

#include "Fft.h"

#include <cmath>
#include <cstddef>
#include <vector>

ProjectionDecoder::ProjectionDecoder(const RigidSphere& sphere, const Vec3& earDirection,
                                     const Crossfade& crossover)
    : head(sphere), ear(earDirection), bands(crossover)
{
}

EarSpectra ProjectionDecoder::design(double sampleRate, int fftSize) const
{
    EarSpectra spectra(fftSize / 2 + 1);
    std::vector<double> equaliser(static_cast<std::size_t>(spectra.numBins()));
    for (int k = 0; k < spectra.numBins(); ++k)
    {
        const double frequency = k * sampleRate / fftSize;
        const auto b = head.modalCoefficients(frequency);
        const std::complex<double> omni = b[0];
        // At high frequencies b1 tends to 3 b0: weighted by 1/3, b0 + b1 cos becomes
        // b0 (1 + cos), the cardioid.
        const double weight = 1.0 - bands.share(frequency) * (2.0 / 3.0);
        const std::complex<double> dipole = weight * (b.size() > 1 ? b[1] : std::complex<double>{});

        // H ~ b0 + b1 (ear . u) and the encoding is (1/sqrt(2), u), so W takes sqrt(2) b0
        // and (X, Y, Z) take b1 times the ear direction. The mean over the sphere of
        // |b0 + b1 cos|^2 is |b0|^2 + |b1|^2 / 3.
        const auto bin = static_cast<std::size_t>(k);
        const double truncatedPower = std::norm(omni) + std::norm(dipole) / 3.0;
        equaliser[bin] = std::sqrt(head.diffuseFieldPower(frequency) / truncatedPower);
        spectra.channel[0][bin] = std::sqrt(2.0) * omni;
        spectra.channel[1][bin] = ear.x * dipole;
        spectra.channel[2][bin] = ear.y * dipole;
        spectra.channel[3][bin] = ear.z * dipole;
    }

    // Each order of the sphere is causal on its own; a minimum-phase equaliser keeps the
    // decode causal too, so that nothing rings ahead of the wavefront.
    const auto minimumPhase = Fft(fftSize).minimumPhase(equaliser);
    for (auto& channel : spectra.channel)
        for (std::size_t k = 0; k < channel.size(); ++k)
            channel[k] *= minimumPhase[k];
    return spectra;
}

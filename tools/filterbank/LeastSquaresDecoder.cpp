#include "LeastSquaresDecoder.h"

#include <cmath>
#include <cstddef>
#include <numbers>

LeastSquaresDecoder::LeastSquaresDecoder(const HeadModel& model, const FirstOrderFit::Settings& settings)
    : head(model), fitter(encode(model.directions()), std::vector<double>(model.directions().size(), 1.0), settings)
{
    for (const auto& u : head.directions())
        arrivalDelays.push_back(head.arrivalDelay(u));
    centreDelay = head.sphere().radius() / head.sphere().speedOfSound();
}

std::vector<FirstOrderFit::Encoding> LeastSquaresDecoder::encode(const std::vector<Vec3>& directions)
{
    std::vector<FirstOrderFit::Encoding> encodings;
    for (const auto& u : directions)
        encodings.push_back(FirstOrderFit::planeWave(u.x, u.y, u.z));
    return encodings;
}

EarSpectra LeastSquaresDecoder::design(double sampleRate, int fftSize) const
{
    EarSpectra spectra(fftSize / 2 + 1);
    for (int k = 0; k < spectra.numBins(); ++k)
    {
        const double frequency = k * sampleRate / fftSize;
        const auto response = head.leftEar(frequency);
        const double share = fitter.settings().transition.share(frequency);
        std::vector<std::complex<double>> aligned;
        if (share > 0.0)
        {
            // Time alignment moves every direction's arrival to the moment the wavefront
            // passes the centre of the head, where the low-frequency W already lies, so the
            // change of fit needs no advance that would ring ahead of the wavefront. It is
            // faded in with the magnitude fit: below the transition the complex fit keeps
            // the interaural time difference exact.
            const double omega = 2.0 * std::numbers::pi * frequency;
            aligned.resize(response.size());
            for (std::size_t d = 0; d < response.size(); ++d)
                aligned[d] = response[d] * std::polar(1.0, omega * share * (arrivalDelays[d] - centreDelay));
        }
        const auto g = fitter.design(response, aligned, frequency);
        for (std::size_t c = 0; c < 4; ++c)
            spectra.channel[c][static_cast<std::size_t>(k)] = g[c];
    }
    return spectra;
}

#include "SofaMagLsDesigner.h"

#include "DirectionWeights.h"
#include "Fft.h"
#include "SofaFilterDesigner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace
{
constexpr std::size_t bufferLength = SofaMagLsDesigner::filterLength;

// Room left ahead of the earliest onset for the ringing of the magnitude fit, and the fades
// at both ends of the filters.
constexpr double preRingSeconds = 0.5e-3;
constexpr double fadeInSeconds = 0.2e-3;
constexpr double fadeOutSeconds = 0.5e-3;

// The arrival both ears of a measurement share is taken out up to this far from the set's
// mean: a head a few centimetres off the centre of the measuring sphere. Half the room ahead
// of the onsets, so the moved responses stay inside the frame.
constexpr double maxSharedArrivalSeconds = 0.25e-3;

// Where the interaural time difference is heard, the fit weighs each direction by 1 + this
// times the square of its lateral component: full up to the band's low end, none from its
// high end on, which lies at or below the magnitude fit's transition (fitSettings()).
constexpr double lateralEmphasis = 3.0;
constexpr Crossfade lateralBand{1200.0, 1500.0};

int samplesFor(double seconds, int rate)
{
    return static_cast<int>(std::lround(seconds * rate));
}

int delayOf(const SofaHrirSet& set, int measurement, int ear)
{
    // As SofaHrirSet::fetchNearest places them: a negative onset counts as 0.
    return std::clamp<int>(set.delays[2 * static_cast<std::size_t>(measurement) + static_cast<std::size_t>(ear)], 0,
                           SofaMagLsDesigner::filterLength);
}

const float* responseOf(const SofaHrirSet& set, int measurement, int ear)
{
    return set.impulseResponses.data() +
           (2 * static_cast<std::size_t>(measurement) + static_cast<std::size_t>(ear)) *
               static_cast<std::size_t>(set.irLength);
}
} // namespace

SofaMagLsDesigner::SofaMagLsDesigner() : filters(numEars * numChannels * bufferLength, 0.0f) {}

FirstOrderFit::Settings SofaMagLsDesigner::fitSettings()
{
    FirstOrderFit::Settings settings;
    settings.transition = {1500.0, 2000.0};
    settings.iterations = 5;
    // Stronger than for the head model's even directions: a measured set may leave whole
    // regions open, or sample a single ring, where the fit would otherwise trade huge gains
    // against each other. Where the set cannot tell W from a first-order pattern (every
    // measurement at one elevation, or all ahead), the omnidirectional W takes the response.
    settings.regularisation = 1e-2;
    settings.channelRegularisation = {0.1, 1.0, 1.0, 1.0};
    settings.maxEqualiser = 4.0;
    return settings;
}

const float* SofaMagLsDesigner::filter(int ear, int channel) const
{
    return filters.data() + (static_cast<std::size_t>(ear) * numChannels + static_cast<std::size_t>(channel)) *
                                bufferLength;
}

float* SofaMagLsDesigner::filterData(int ear, int channel)
{
    return filters.data() + (static_cast<std::size_t>(ear) * numChannels + static_cast<std::size_t>(channel)) *
                                bufferLength;
}

int SofaMagLsDesigner::design(const SofaHrirSet& set)
{
    std::fill(filters.begin(), filters.end(), 0.0f);
    partitions = SofaFilterDesigner::partitionCountFor(set.irLength);
    if (set.isEmpty() || set.irLength <= 0 || set.responseRate == 0)
        return partitions;
    const Layout layout = layOut(set);
    if (layout.measurements.empty())
        return partitions;

    std::vector<FirstOrderFit::Encoding> encodings;
    std::vector<DirectionWeights::Direction> directions;
    for (const int m : layout.measurements)
    {
        const double a = static_cast<double>(set.azimuth[static_cast<std::size_t>(m)]) * std::numbers::pi / 180.0;
        const double e = static_cast<double>(set.elevation[static_cast<std::size_t>(m)]) * std::numbers::pi / 180.0;
        directions.push_back({std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)});
        encodings.push_back(FirstOrderFit::planeWave(directions.back()[0], directions.back()[1], directions.back()[2]));
    }
    const auto weights = DirectionWeights::compute(directions);
    auto lateralWeights = weights;
    for (std::size_t u = 0; u < weights.size(); ++u)
        lateralWeights[u] *= 1.0 + lateralEmphasis * directions[u][1] * directions[u][1];
    const Fits fits{FirstOrderFit(encodings, weights, fitSettings()),
                    FirstOrderFit(encodings, lateralWeights, fitSettings()), weights,
                    sharedArrivals(layout, weights, static_cast<int>(set.responseRate))};

    const auto spectra = transformResponses(set, layout, fits.sharedArrival);
    for (int ear = 0; ear < numEars; ++ear)
        designEar(ear, set, layout, spectra, fits);
    return partitions;
}

std::vector<double> SofaMagLsDesigner::sharedArrivals(const Layout& layout, const std::vector<double>& weights,
                                                      int rate)
{
    // Only the difference between the ears reaches the listener as a cue. The arrival both ears
    // share moves with the ears' place behind the head's centre (later from the front than from
    // behind), and a first-order fit that followed it would skew the time differences of the
    // front and the back apart.
    const std::size_t count = weights.size();
    std::vector<double> shared(count);
    double mean = 0.0;
    for (std::size_t u = 0; u < count; ++u)
    {
        shared[u] = 0.5 * (layout.onsets[2 * u] + layout.onsets[2 * u + 1]);
        mean += weights[u] * shared[u];
    }
    const double limit = maxSharedArrivalSeconds * rate;
    for (double& arrival : shared)
        arrival = std::clamp(arrival - mean, -limit, limit);
    return shared;
}

int SofaMagLsDesigner::onsetWithin(const float* response, int length)
{
    float peak = 0.0f;
    for (int n = 0; n < length; ++n)
        peak = std::max(peak, std::fabs(response[n]));
    for (int n = 0; n < length; ++n)
        if (std::fabs(response[n]) >= 0.1f * peak && peak > 0.0f)
            return n;
    return 0;
}

SofaMagLsDesigner::Layout SofaMagLsDesigner::layOut(const SofaHrirSet& set) const
{
    Layout layout;
    for (int m = 0; m < set.measurementCount; ++m)
        if (std::isfinite(set.azimuth[static_cast<std::size_t>(m)]) &&
            std::isfinite(set.elevation[static_cast<std::size_t>(m)]))
            layout.measurements.push_back(m);
    if (layout.measurements.empty())
        return layout;

    const int rate = static_cast<int>(set.responseRate);
    const int preRing = samplesFor(preRingSeconds, rate);
    int firstDelay = filterLength;
    for (const int m : layout.measurements)
        for (int ear = 0; ear < numEars; ++ear)
            firstDelay = std::min(firstDelay, delayOf(set, m, ear));

    // The frame holds the responses at their relative delays, or the filter length, plus room
    // for ringing on both sides; a set that would need more is cut.
    int span = 0;
    for (const int m : layout.measurements)
        for (int ear = 0; ear < numEars; ++ear)
            span = std::max(span, delayOf(set, m, ear) - firstDelay + set.irLength);
    const int wanted = std::max(partitions * SofaFilterDesigner::partitionLength, span) + 2 * preRing;
    layout.fftSize = 256;
    while (layout.fftSize < wanted && layout.fftSize < maxFftSize)
        layout.fftSize *= 2;
    const int lastStart = std::max(0, layout.fftSize - 2 * preRing - 1);

    double earliest = layout.fftSize;
    for (const int m : layout.measurements)
        for (int ear = 0; ear < numEars; ++ear)
        {
            const int start = std::min(delayOf(set, m, ear) - firstDelay, lastStart);
            const int length = std::min(set.irLength, layout.fftSize - 2 * preRing - start);
            layout.placement.push_back(start);
            layout.onsets.push_back(start + onsetWithin(responseOf(set, m, ear), std::max(length, 0)));
            earliest = std::min(earliest, layout.onsets.back());
        }
    layout.origin = firstDelay + std::max(0, preRing - firstDelay - static_cast<int>(earliest));
    return layout;
}

std::vector<std::complex<float>> SofaMagLsDesigner::transformResponses(const SofaHrirSet& set, const Layout& layout,
                                                                       const std::vector<double>& sharedArrival) const
{
    // Both ears of a measurement in one complex transform: left as the real part, right as
    // the imaginary part, separated again by the symmetry of real signals' spectra. Both come
    // out moved earlier by the measurement's shared arrival.
    const std::size_t size = static_cast<std::size_t>(layout.fftSize);
    const std::size_t bins = size / 2 + 1;
    const std::size_t count = layout.measurements.size();
    const Fft fft(layout.fftSize);
    const int room = layout.fftSize - 2 * samplesFor(preRingSeconds, static_cast<int>(set.responseRate));
    std::vector<std::complex<float>> spectra(numEars * bins * count);
    std::vector<std::complex<double>> frame(size);
    for (std::size_t u = 0; u < count; ++u)
    {
        std::fill(frame.begin(), frame.end(), std::complex<double>());
        for (int ear = 0; ear < numEars; ++ear)
        {
            const int start = layout.placement[2 * u + static_cast<std::size_t>(ear)];
            const int length = std::min(set.irLength, room - start);
            const float* response = responseOf(set, layout.measurements[u], ear);
            for (int n = 0; n < length; ++n)
            {
                const auto i = static_cast<std::size_t>(start + n);
                frame[i] += ear == 0 ? std::complex<double>(response[n], 0.0) : std::complex<double>(0.0, response[n]);
            }
        }
        fft.transform(frame, false);
        const auto step = std::polar(1.0, 2.0 * std::numbers::pi * sharedArrival[u] / layout.fftSize);
        std::complex<double> advance(1.0, 0.0);
        for (std::size_t k = 0; k < bins; ++k, advance *= step)
        {
            const auto x = frame[k] * advance;
            const auto mirror = std::conj(frame[(size - k) % size]) * advance;
            spectra[k * count + u] = std::complex<float>(0.5 * (x + mirror));
            spectra[(bins + k) * count + u] = std::complex<float>((x - mirror) * std::complex<double>(0.0, -0.5));
        }
    }
    return spectra;
}

FirstOrderFit::Gains SofaMagLsDesigner::gainsAt(double frequency, const FirstOrderFit::Values& response,
                                                const FirstOrderFit::Values& aligned, const Fits& fits)
{
    // Above about 700 Hz four channels cannot follow every direction's phase, and a fit that
    // weighs all directions alike gives it up where the time difference is largest, on the
    // sides: there the decode's interaural phase stops well short of half a period. Weighing
    // the sides up moves that error to the front and the back, where both ears hear nearly the
    // same; the level difference, set above the band, is left alone.
    const double lateralShare = 1.0 - lateralBand.share(frequency);
    if (lateralShare <= 0.0)
        return fits.even.design(response, aligned, frequency);
    auto g = fits.even.solve(response);
    const auto lateral = fits.lateral.solve(response);
    for (std::size_t c = 0; c < numChannels; ++c)
        g[c] = (1.0 - lateralShare) * g[c] + lateralShare * lateral[c];
    return fits.even.equalised(g, response);
}

void SofaMagLsDesigner::designEar(int ear, const SofaHrirSet& set, const Layout& layout,
                                  const std::vector<std::complex<float>>& spectra, const Fits& fits)
{
    const std::size_t count = layout.measurements.size();
    const std::size_t bins = static_cast<std::size_t>(layout.fftSize / 2 + 1);
    const double rate = set.responseRate;

    // The common arrival time the magnitude fit starts from: the weighted mean onset, once the
    // arrival shared with the other ear is out.
    std::vector<double> onsets(count);
    for (std::size_t u = 0; u < count; ++u)
        onsets[u] = layout.onsets[2 * u + static_cast<std::size_t>(ear)] - fits.sharedArrival[u];
    double reference = 0.0;
    for (std::size_t u = 0; u < count; ++u)
        reference += fits.weights[u] * onsets[u];

    std::array<std::vector<std::complex<double>>, numChannels> gains;
    for (auto& g : gains)
        g.assign(bins, {});
    FirstOrderFit::Values response(count), aligned(count);
    for (std::size_t k = 0; k < bins; ++k)
    {
        const double frequency = static_cast<double>(k) * rate / layout.fftSize;
        const std::size_t offset = (static_cast<std::size_t>(ear) * bins + k) * count;
        for (std::size_t u = 0; u < count; ++u)
            response[u] = spectra[offset + u];
        const double share = fits.even.settings().transition.share(frequency);
        if (share > 0.0)
        {
            const double omega = 2.0 * std::numbers::pi * static_cast<double>(k) / layout.fftSize;
            for (std::size_t u = 0; u < count; ++u)
                aligned[u] = response[u] * std::polar(1.0, omega * share * (onsets[u] - reference));
        }
        const auto g = gainsAt(frequency, response, aligned, fits);
        for (std::size_t c = 0; c < numChannels; ++c)
            gains[c][k] = g[c];
    }

    const Fft fft(layout.fftSize);
    for (int channel = 0; channel < numChannels; ++channel)
        storeFilter(ear, channel, fft.toTime(gains[static_cast<std::size_t>(channel)]), layout,
                    static_cast<int>(set.responseRate));
}

void SofaMagLsDesigner::storeFilter(int ear, int channel, const std::vector<double>& frame, const Layout& layout,
                                    int rate)
{
    // Frame sample n (negative n at the frame's end) lands on tap origin + n. The frame's
    // negative half-room holds what rings ahead of the responses.
    const int size = layout.fftSize;
    const int room = samplesFor(preRingSeconds, rate);
    const int first = std::max(0, layout.origin - room);
    const int end = std::min(partitions * SofaFilterDesigner::partitionLength, layout.origin + size - room);
    if (end <= first)
        return;
    float* out = filterData(ear, channel);
    const int fadeIn = std::min(samplesFor(fadeInSeconds, rate), (end - first) / 4);
    const int fadeOut = std::min(samplesFor(fadeOutSeconds, rate), (end - first) / 4);
    for (int i = first; i < end; ++i)
    {
        const int n = i - layout.origin;
        double value = frame[static_cast<std::size_t>((n + size) % size)];
        if (i - first < fadeIn)
            value *= 0.5 - 0.5 * std::cos(std::numbers::pi * (i - first + 1.0) / (fadeIn + 1.0));
        if (end - 1 - i < fadeOut)
            value *= 0.5 - 0.5 * std::cos(std::numbers::pi * (end - i) / (fadeOut + 1.0));
        out[i] = static_cast<float>(value);
    }
}

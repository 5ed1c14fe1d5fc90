/*
 * Turns the head model's spectra into a set of impulse responses for two ears. make evaluates the
 * model bin by bin for the directions and their mirror images, applies fade, levelGain and a small
 * delay to each bin, and only then transforms every spectrum to time and stores it. The level
 * comes from a separate run of the model over a spiral of directions, so it depends on neither the
 * rate nor the directions asked for.
 */
#include "HeadModelSet.h"

#include "Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>

namespace
{
// Where the responses fade out: the model has nothing to say above hearing, and the fade
// keeps the step at the band limit from ringing through the response.
double fadeStart(double nyquist)
{
    // At 48 kHz the fade runs from 18000 to 24000 Hz, at 44.1 kHz from 17640 to 22050 Hz. The
    // start stays below the end at every rate, so the division in fade is never by zero.
    return std::min(0.8 * nyquist, 18000.0);
}
double fadeEnd(double nyquist)
{
    return std::min(nyquist, 24000.0);
}

double fade(double frequency, double nyquist)
{
    const double start = fadeStart(nyquist), end = fadeEnd(nyquist);
    if (frequency <= start)
        return 1.0;
    if (frequency >= end)
        return 0.0;
    return 0.5 * (1.0 + std::cos(std::numbers::pi * (frequency - start) / (end - start)));
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}
} // namespace

namespace HeadModelSet
{
double levelGain()
{
    // make asks for the gain at every bin, so the costly average is kept in a static.
    static const double gain = []
    {
        // Sampled evenly in log-frequency (48 points an octave), which weighs every octave
        // alike, and over directions that each stand for the same share of the sphere.
        constexpr double perOctave = 48.0;
        // log2(40) * 48 is 255.4, cut to 255 steps and so 256 frequencies. Rounding down keeps the
        // last one, near 7950 Hz, within the range the model is prepared for.
        const int steps = static_cast<int>(perOctave * std::log2(levelToHz / levelFromHz));
        const HeadModel model(HeadModel::Parameters{}, Vec3::spiral(1024), levelToHz);
        double sum = 0.0;
        for (int i = 0; i <= steps; ++i)
            for (const auto& h : model.leftEar(levelFromHz * std::exp2(i / perOctave)))
                sum += std::norm(h) / static_cast<double>(model.directions().size());
        const double count = steps + 1.0;
        // The ratio is one of powers and the gain multiplies amplitudes, hence the root.
        return std::sqrt(diffuseFieldPower / (sum / count));
    }();
    return gain;
}

std::vector<Vec3> gridDirections()
{
    const int perTurn = static_cast<int>(std::lround(360.0 / gridStep));
    const int rows = static_cast<int>(std::lround(180.0 / gridStep));
    // At a pole all azimuths coincide, so a full row there would repeat one direction 72 times.
    // With 35 rows between the poles the grid has 35 * 72 + 2 = 2522 directions.
    std::vector<Vec3> directions{Vec3::fromDegrees(0.0, -90.0)};
    for (int row = 1; row < rows; ++row)
        for (int column = 0; column < perTurn; ++column)
            directions.push_back(Vec3::fromDegrees(column * gridStep, -90.0 + row * gridStep));
    directions.push_back(Vec3::fromDegrees(0.0, 90.0));
    return directions;
}

int responseLength(uint32_t rate)
{
    // Doubles until 5 ms fit: 240 samples at 48 kHz give 256, 480 at 96 kHz give 512. Fft needs
    // the power of two.
    int length = 64;
    while (length < 0.005 * rate)
        length *= 2;
    return length;
}

int leadSamples(uint32_t rate)
{
    return static_cast<int>(std::lround(0.00025 * rate));
}

SofaHrirSet make(uint32_t rate, const std::vector<Vec3>& directions)
{
    const int length = responseLength(rate);
    const int lead = leadSamples(rate);
    const double nyquist = 0.5 * rate;
    const std::size_t count = directions.size();

    // The left ear for the directions and for their mirror images, which are the right ear.
    std::vector<Vec3> both(directions);
    // Entry i is the left ear of direction i and entry count + i its right ear; the spectra below
    // keep this order.
    for (const auto& d : directions)
        both.push_back({d.x, -d.y, d.z});
    // Bins from the fade's end upwards are skipped below, so the model need not be prepared beyond
    // it.
    const HeadModel model(HeadModel::Parameters{}, both, fadeEnd(nyquist));

    const int bins = length / 2 + 1;
    std::vector<std::vector<std::complex<double>>> spectra(2 * count,
                                                           std::vector<std::complex<double>>(static_cast<std::size_t>(bins)));
    for (int k = 0; k < bins; ++k)
    {
        const double frequency = static_cast<double>(k) * rate / length;
        const double weight = fade(frequency, nyquist) * levelGain();
        // The spectra start out as zeros, so a skipped bin is already silent.
        if (weight == 0.0)
            continue;
        // One factor carries both level and delay: lead samples late is a phase of -2 pi k lead /
        // length. The shift is circular, so without it the ringing ahead of the onset would wrap
        // round to the end of the response.
        const auto shift = std::polar(weight, -2.0 * std::numbers::pi * k * lead / length);
        const auto ears = model.leftEar(frequency);
        for (std::size_t i = 0; i < 2 * count; ++i)
            spectra[i][static_cast<std::size_t>(k)] = ears[i] * shift;
    }

    SofaHrirSet set;
    set.fileId = -1;
    set.irLength = length;
    set.sampleRate = rate;
    set.responseRate = rate;
    set.measurementCount = static_cast<int32_t>(count);
    set.delays.assign(2 * count, 0);
    set.distance.assign(count, 1.0f);
    set.impulseResponses.resize(2 * count * static_cast<std::size_t>(length));
    const Fft fft(length);
    for (std::size_t m = 0; m < count; ++m)
    {
        const auto& u = directions[m];
        // atan2 gives -180 to 180 degrees; negative angles move up a turn, so the right side, -90,
        // is stored as 270.
        double azimuth = degrees(std::atan2(u.y, u.x));
        if (azimuth < 0.0)
            azimuth += 360.0;
        set.azimuth.push_back(static_cast<float>(azimuth));
        set.elevation.push_back(static_cast<float>(degrees(std::asin(std::clamp(u.z, -1.0, 1.0)))));
        for (std::size_t ear = 0; ear < 2; ++ear)
        {
            // The spectra are grouped by ear, but the output is grouped by measurement, left
            // before right: at length 256, measurement 3's right ear starts at sample (2 * 3 + 1)
            // * 256 = 1792.
            const auto samples = fft.toTime(spectra[ear * count + m]);
            std::transform(samples.begin(), samples.end(),
                           set.impulseResponses.begin() + static_cast<std::ptrdiff_t>((2 * m + ear) * length),
                           [](double v) { return static_cast<float>(v); });
        }
    }
    return set;
}
} // namespace HeadModelSet

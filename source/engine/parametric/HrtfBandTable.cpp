/*
 * Turns a set of measured head-related responses into a grid over the sphere holding, for each
 * node and band, two ear magnitudes and a complex coherence, plus one time difference per node.
 * The build runs in order: pick the usable measurements, size one transform for them, analyse each
 * into a Measured, then sum these into the diffuse field and interpolate them onto the nodes. The
 * delay between the ears is kept apart from the coherence, so both can be averaged between
 * directions. Lookup is a separate step that gives the four nodes around a direction and their
 * weights, leaving the reading of the entries to the caller.
 */
#include "HrtfBandTable.h"

#include "DirectionWeights.h"
#include "Fft.h"
#include "PeakVertex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace
{
using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;

// What one measurement gives the table.
struct Measured
{
    DirectionWeights::Direction direction{};
    // Seconds, right arrival minus left: positive when the sound reaches the left ear first.
    double timeDifference = 0.0;
    double arrival = 0.0;             // seconds, mean of both ears
    std::vector<double> left, right;  // [band] magnitudes
    std::vector<Complex> coherence;   // [band] delay-compensated, over both magnitudes
    std::vector<Complex> cross;       // [band] mean left times conjugate right, as measured
    std::vector<double> leftPower, rightPower;
};

// Responses are read up to this long (with their onsets): enough for any head-related set,
// and a set of room responses does not make the table take minutes.
constexpr double longestResponse = 0.05;
// The time difference is read from this band, where hearing follows the phase between the ears.
constexpr double itdFullUpTo = 1000.0;
constexpr double itdBandEnd = 1500.0;
// And searched within this lag, beyond any head.
constexpr double itdLagLimit = 0.0011;

// A squared-cosine fade, so that the band has no hard edge: 1 up to 1000 Hz, cos²(45°) = 0.5 at
// 1250 Hz, 0 from 1500 Hz.
double itdTaper(double frequency)
{
    if (frequency <= itdFullUpTo)
        return 1.0;
    if (frequency >= itdBandEnd)
        return 0.0;
    const double c = std::cos(0.5 * pi * (frequency - itdFullUpTo) / (itdBandEnd - itdFullUpTo));
    return c * c;
}

// Right arrival minus left arrival, from the peak of the cross-correlation of the two ears
// low-passed to where the time difference is heard.
double timeDifferenceOf(const std::vector<Complex>& left, const std::vector<Complex>& right, const Fft& fft,
                        double rate)
{
    const auto n = static_cast<std::size_t>(fft.size());
    std::vector<Complex> half(n / 2 + 1);
    // Only bins 0 to n / 2 are formed; the responses are real, so the upper half of the spectrum
    // would be their mirror.
    for (std::size_t k = 0; k <= n / 2; ++k)
        half[k] = left[k] * std::conj(right[k]) * itdTaper(static_cast<double>(k) * rate / static_cast<double>(n));
    const auto c = fft.toTime(half); // c[lag] = sum of left[t + lag] right[t]
    const int maxLag = static_cast<int>(std::ceil(itdLagLimit * rate));
    // Negative lags sit at the end of the circular result: with n = 2048, lag -4 reads index 2044.
    const auto at = [&](int lag)
    { return c[static_cast<std::size_t>((lag + static_cast<int>(n)) % static_cast<int>(n))]; };
    // The strict comparison leaves lag 0 in place when no other lag is higher, as with a silent
    // ear, where the correlation is flat.
    int best = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (at(lag) > at(best))
            best = lag;
    // The peak lies at left arrival minus right arrival, hence the sign. With the left ear at
    // sample 10 and the right at 14, left[t + lag] meets right[t] at lag -4, and the result is +4
    // / rate.
    return -peakVertex(at, best) / rate;
}

// When the sound arrives, mean of both ears: the peak of each ear's response low-passed as
// for the time difference, refined by a parabola.
double arrivalOf(const std::vector<Complex>& left, const std::vector<Complex>& right, const Fft& fft, double rate,
                 int span)
{
    const auto n = static_cast<std::size_t>(fft.size());
    // Both ears in one inverse transform: left real, right imaginary.
    std::vector<Complex> x(n);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        const double taper = itdTaper(static_cast<double>(k) * rate / static_cast<double>(n));
        const Complex l = left[k] * taper, r = right[k] * taper;
        x[k] = l + Complex(0.0, 1.0) * r;
        // Each ear's spectrum needs its conjugate mirror to come back as a real signal; without it
        // the two ears would mix in the real and imaginary parts. Bins 0 and n / 2 are their own
        // mirrors and are written once.
        if (k > 0 && k < n / 2)
            x[n - k] = std::conj(l) + Complex(0.0, 1.0) * std::conj(r);
    }
    fft.transform(x, true);
    double sum = 0.0;
    for (int ear = 0; ear < 2; ++ear)
    {
        const auto at = [&](int t)
        {
            const Complex v = x[static_cast<std::size_t>((t + static_cast<int>(n)) % static_cast<int>(n))];
            // The magnitude is searched, so a response whose main peak is negative is found as
            // well.
            return std::abs(ear == 0 ? v.real() : v.imag());
        };
        int best = 0;
        for (int t = 0; t < span; ++t)
            if (at(t) > at(best))
                best = t;
        sum += peakVertex(at, best);
    }
    return 0.5 * sum / rate;
}

// Analyses measurement `m` with the transform shared by the whole set. `span` is the number of
// samples read per ear, onset included, and must not exceed the transform's size. The vectors gain
// one value per band, in band order, so that an index means the same band in each of them.
Measured measure(const SofaHrirSet& set, int m, const Fft& fft, int span, const ParametricBands& bands)
{
    const double rate = set.responseRate;
    const auto n = static_cast<std::size_t>(fft.size());
    Measured out;
    const double a = set.azimuth[static_cast<std::size_t>(m)] * pi / 180.0;
    const double e = set.elevation[static_cast<std::size_t>(m)] * pi / 180.0;
    out.direction = {std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};

    // Both ears in one complex transform: left real, right imaginary.
    std::vector<Complex> x(n);
    for (int ear = 0; ear < 2; ++ear)
    {
        // An onset at or beyond `span` is clamped to it, which leaves no samples to read, so that
        // ear stays silent. Otherwise the response is cut to what fits: with a span of 2400 and a
        // delay of 100, at most 2300 samples are taken.
        const int delay = std::clamp(set.delays[2 * static_cast<std::size_t>(m) + static_cast<std::size_t>(ear)], 0, span);
        // Responses are stored by measurement, then ear, then sample: the right ear of measurement
        // 3 is block 2 * 3 + 1 = 7.
        const float* response = set.impulseResponses.data() +
                                (2 * static_cast<std::size_t>(m) + static_cast<std::size_t>(ear)) *
                                    static_cast<std::size_t>(set.irLength);
        const int count = std::min(set.irLength, span - delay);
        for (int i = 0; i < count; ++i)
        {
            const auto t = static_cast<std::size_t>(delay + i);
            x[t] += ear == 0 ? Complex(response[i], 0.0) : Complex(0.0, response[i]);
        }
    }
    fft.transform(x, false);
    std::vector<Complex> left(n / 2 + 1), right(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        // Separates the ears again: a real signal's spectrum equals its mirrored conjugate, so the
        // half sum keeps the left ear and the half difference, divided by i, the right. The modulo
        // makes bin 0 its own mirror.
        const Complex mirror = std::conj(x[(n - k) % n]);
        left[k] = 0.5 * (x[k] + mirror);
        right[k] = Complex(0.0, -0.5) * (x[k] - mirror);
    }
    // Must precede the band loop, which uses the time difference to take the delay out of each
    // bin's phase.
    out.timeDifference = timeDifferenceOf(left, right, fft, rate);
    out.arrival = arrivalOf(left, right, fft, rate, span);

    const double binHz = rate / static_cast<double>(n);
    for (int b = 0; b < bands.count(); ++b)
    {
        // The range is half open, so bands that share an edge share no bin. With bins 23.4375 Hz
        // apart, a band from 93.75 to 187.5 Hz takes bins 4 to 7, and bin 8 goes to the next.
        auto first = static_cast<std::size_t>(std::ceil(bands.lowHz(b) / binHz));
        auto end = static_cast<std::size_t>(std::ceil(bands.highHz(b) / binHz));
        if (b == bands.count() - 1)
            ++end; // the top band holds its Nyquist bin
        end = std::min(end, n / 2 + 1);
        // The test on `b` guarantees that an earlier band has already been pushed for back() to
        // read.
        if (first >= end && b > 0 && first > n / 2)
        {
            // Beyond the set's Nyquist frequency: the last band it reaches stands in.
            out.left.push_back(out.left.back());
            out.right.push_back(out.right.back());
            out.leftPower.push_back(out.leftPower.back());
            out.rightPower.push_back(out.rightPower.back());
            out.coherence.push_back(out.coherence.back());
            out.cross.push_back(out.cross.back());
            continue;
        }
        // A band too narrow to contain a bin takes the one nearest its centre, so the count below
        // is at least 1. With 23.4375 Hz bins, 24 to 40 Hz gives first = end = 2, and a centre of
        // 32 Hz picks bin 1.
        if (first >= end)
        {
            first = std::min(static_cast<std::size_t>(std::lround(bands.centreHz(b) / binHz)), n / 2);
            end = first + 1;
        }
        double pl = 0.0, pr = 0.0;
        Complex compensated, raw;
        for (std::size_t k = first; k < end; ++k)
        {
            const Complex product = left[k] * std::conj(right[k]);
            pl += std::norm(left[k]);
            pr += std::norm(right[k]);
            raw += product;
            // A right ear later by d seconds gives the product a phase of +2 pi f d, which this
            // factor turns back. At 1000 Hz a difference of 0.25 ms is a quarter turn. Without it
            // the bins of a wide band would partly cancel in the sum.
            compensated += product * std::polar(1.0, -2.0 * pi * static_cast<double>(k) * binHz * out.timeDifference);
        }
        const double count = static_cast<double>(end - first);
        pl /= count;
        pr /= count;
        out.leftPower.push_back(pl);
        out.rightPower.push_back(pr);
        out.left.push_back(std::sqrt(pl));
        out.right.push_back(std::sqrt(pr));
        out.cross.push_back(raw / count);
        const double magnitudes = std::sqrt(pl * pr);
        // Normalised by both ears' power, the magnitude stays at or below 1 apart from rounding. A
        // band where either ear is silent has no defined coherence and counts as fully coherent,
        // which also avoids dividing by zero.
        out.coherence.push_back(magnitudes > 0.0 ? compensated / count / magnitudes : Complex(1.0, 0.0));
    }
    return out;
}

// Row 0 points straight down, and azimuth grows with the column from x towards y, the same axes as
// in measure(), so that dot() can compare the two.
DirectionWeights::Direction nodeDirection(int row, int column)
{
    const double a = column * HrtfBandTable::step * pi / 180.0;
    const double e = (-90.0 + row * HrtfBandTable::step) * pi / 180.0;
    return {std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
}

// For unit vectors this is the cosine of the angle between them: larger means closer.
double dot(const DirectionWeights::Direction& a, const DirectionWeights::Direction& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

// Returns the table as default-constructed when the set is empty or no measurement has a finite
// position.
HrtfBandTable HrtfBandTable::fromSet(const SofaHrirSet& set, const ParametricBands& bands)
{
    HrtfBandTable table;
    if (set.isEmpty() || set.measurementCount <= 0 || set.irLength <= 0 || set.responseRate == 0)
        return table;
    const double rate = set.responseRate;

    std::vector<int> usable;
    int latest = 0;
    for (int m = 0; m < set.measurementCount; ++m)
    {
        const auto i = static_cast<std::size_t>(m);
        if (!std::isfinite(set.azimuth[i]) || !std::isfinite(set.elevation[i]))
            continue;
        usable.push_back(m);
        latest = std::max({latest, set.delays[2 * i], set.delays[2 * i + 1]});
    }
    if (usable.empty())
        return table;

    // A transform long enough for the responses with their onsets and for a resolution of
    // about 25 Hz, which the narrowest bands (one bin of the decoder, 47 Hz at 48 kHz) need.
    const int span = std::min(set.irLength + latest, static_cast<int>(longestResponse * rate));
    // A power of two. The factor 2 on `span` leaves room for the correlation's negative lags
    // without wrapping onto positive ones. At 48 kHz a span of 256 is governed by the resolution
    // (1920, so 2048), a span of 2400 by the length (4800, so 8192).
    int size = 1024;
    while (size < rate / 25.0 || size < 2 * span)
        size *= 2;
    const Fft fft(size);

    // Kept in step: the weights computed from `directions` are applied to `measured` by the same
    // index.
    std::vector<Measured> measured;
    std::vector<DirectionWeights::Direction> directions;
    for (const int m : usable)
    {
        measured.push_back(measure(set, m, fft, span, bands));
        directions.push_back(measured.back().direction);
    }

    const int count = bands.count();
    table.bandCount = count;
    const auto bandsSize = static_cast<std::size_t>(count);

    // The diffuse field: every direction, weighted by the share of the sphere it stands for.
    const auto weights = DirectionWeights::compute(directions);
    table.diffuseField.assign(bandsSize, {});
    for (std::size_t i = 0; i < measured.size(); ++i)
    {
        // These sums are not divided afterwards, so their scale follows that of the weights.
        table.meanArrival += weights[i] * measured[i].arrival;
        for (std::size_t b = 0; b < bandsSize; ++b)
        {
            auto& d = table.diffuseField[b];
            d.left += weights[i] * measured[i].leftPower[b];
            d.right += weights[i] * measured[i].rightPower[b];
            d.cross += weights[i] * measured[i].cross[b];
        }
    }

    // The grid: each node from the three nearest measurements, inverse-square-distance weighted;
    // a measurement on the node stands alone.
    table.entries.assign(static_cast<std::size_t>(nodes) * bandsSize, {});
    table.itds.assign(static_cast<std::size_t>(nodes), 0.0f);
    constexpr int nearest = 3;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const int node = nodeIndex(row, column);
            const bool pole = row == 0 || row == rows - 1;
            // Column 0 comes first in the inner loop, so its values are ready to copy. Filling the
            // whole row lets a lookup near a pole blend columns as anywhere else.
            if (pole && column > 0)
            {
                // Every column of a pole is the same direction.
                const int first = nodeIndex(row, 0);
                table.itds[static_cast<std::size_t>(node)] = table.itds[static_cast<std::size_t>(first)];
                std::copy_n(table.entries.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * bandsSize),
                            count, table.entries.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(node) * bandsSize));
                continue;
            }
            const auto u = nodeDirection(row, column);
            std::array<std::size_t, nearest> index{};
            // Below any cosine, so the first measurements always find a free slot.
            std::array<double, nearest> closeness{-2.0, -2.0, -2.0};
            for (std::size_t i = 0; i < measured.size(); ++i)
            {
                double c = dot(u, measured[i].direction);
                std::size_t at = i;
                // Keeps the slots sorted from closest down: a displaced value is carried on to the
                // next slot. With 0.9, 0.5, 0.2 held, 0.7 takes the second slot, 0.5 moves to the
                // third and 0.2 drops out.
                for (int slot = 0; slot < nearest; ++slot)
                    if (c > closeness[static_cast<std::size_t>(slot)])
                    {
                        std::swap(c, closeness[static_cast<std::size_t>(slot)]);
                        std::swap(at, index[static_cast<std::size_t>(slot)]);
                    }
            }
            std::array<double, nearest> w{};
            const int used = static_cast<int>(std::min<std::size_t>(nearest, measured.size()));
            // About 0.003 degrees. Besides giving an exact hit its own values, this keeps the
            // angle below away from zero, where the weight would be infinite. Of several
            // measurements in the same direction, the first one found is used.
            if (closeness[0] > 1.0 - 1e-9)
                w[0] = 1.0;
            else
            {
                double total = 0.0;
                for (int slot = 0; slot < used; ++slot)
                {
                    const double angle = std::acos(std::clamp(closeness[static_cast<std::size_t>(slot)], -1.0, 1.0));
                    // Angles of 2, 4 and 4 degrees stand in the ratio 4 : 1 : 1, giving weights of
                    // 0.667, 0.167 and 0.167 once divided by the total.
                    w[static_cast<std::size_t>(slot)] = 1.0 / (angle * angle);
                    total += w[static_cast<std::size_t>(slot)];
                }
                for (double& v : w)
                    v /= total;
            }
            double itd = 0.0;
            for (int slot = 0; slot < used; ++slot)
                itd += w[static_cast<std::size_t>(slot)] * measured[index[static_cast<std::size_t>(slot)]].timeDifference;
            table.itds[static_cast<std::size_t>(node)] = static_cast<float>(itd);
            for (std::size_t b = 0; b < bandsSize; ++b)
            {
                double l = 0.0, r = 0.0;
                Complex c;
                for (int slot = 0; slot < used; ++slot)
                {
                    const auto& source = measured[index[static_cast<std::size_t>(slot)]];
                    const double weight = w[static_cast<std::size_t>(slot)];
                    l += weight * source.left[b];
                    r += weight * source.right[b];
                    // Averaging complex values works here because each had its own delay removed;
                    // with the delays left in, neighbouring directions would differ in phase and
                    // cancel at high frequencies.
                    c += weight * source.coherence[b];
                }
                auto& entry = table.entries[static_cast<std::size_t>(node) * bandsSize + b];
                entry = {static_cast<float>(l), static_cast<float>(r), static_cast<float>(c.real()),
                         static_cast<float>(c.imag())};
            }
        }
    return table;
}

// Bilinear interpolation on the grid. Only the direction of (x, y, z) matters, not its length; the
// zero vector reads as azimuth 0, elevation 0.
HrtfBandTable::Corners HrtfBandTable::cornersOf(float x, float y, float z)
{
    const float horizontal = std::sqrt(x * x + y * y);
    float azimuth = std::atan2(y, x) * static_cast<float>(180.0 / pi);
    if (azimuth < 0.0f)
        azimuth += 360.0f;
    const float elevation = std::atan2(z, horizontal) * static_cast<float>(180.0 / pi);

    const float column = azimuth / static_cast<float>(step);
    const float row = (elevation + 90.0f) / static_cast<float>(step);
    // A tiny negative azimuth plus 360 can round to 360 itself, so the column is held to the last
    // one.
    const int c0 = std::min(static_cast<int>(column), columns - 1);
    // Stops one row short of the top so that r0 + 1 exists: straight up gives r0 = rows - 2 with
    // fr = 1.
    const int r0 = std::clamp(static_cast<int>(row), 0, rows - 2);
    const float fc = std::clamp(column - static_cast<float>(c0), 0.0f, 1.0f);
    const float fr = std::clamp(row - static_cast<float>(r0), 0.0f, 1.0f);
    // Past the last column the grid closes on column 0.
    const int c1 = (c0 + 1) % columns;
    Corners corners;
    corners.node = {nodeIndex(r0, c0), nodeIndex(r0, c1), nodeIndex(r0 + 1, c0), nodeIndex(r0 + 1, c1)};
    // In the same order as the nodes, and summing to 1: fr = 0.25 and fc = 0.5 give 0.375, 0.375,
    // 0.125 and 0.125.
    corners.weight = {(1.0f - fr) * (1.0f - fc), (1.0f - fr) * fc, fr * (1.0f - fc), fr * fc};
    return corners;
}

#include "Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace
{
std::vector<float> sine(double frequency, uint32_t rate, size_t length, double amplitude = 0.5)
{
    std::vector<float> x(length);
    for (size_t n = 0; n < length; ++n)
        x[n] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate));
    return x;
}

std::vector<float> resample(const Resampler& resampler, const std::vector<float>& x)
{
    std::vector<float> y(resampler.outputLength(x.size()));
    resampler.process(x.data(), x.size(), y.data(), y.size());
    return y;
}

struct SineFit
{
    double amplitude;
    double residualRms; // of everything in y that is not that sinusoid
};

// Least-squares fit of a sinusoid of the given frequency to y, away from both ends.
SineFit fitSine(const std::vector<float>& y, uint32_t rate, double frequency, size_t margin)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t n = margin; n + margin < y.size(); ++n)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
        const double s = std::sin(phase), c = std::cos(phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    double residual = 0;
    size_t count = 0;
    for (size_t n = margin; n + margin < y.size(); ++n, ++count)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
        const double e = y[n] - a * std::sin(phase) - b * std::cos(phase);
        residual += e * e;
    }
    return {std::hypot(a, b), std::sqrt(residual / static_cast<double>(count))};
}

double rms(const std::vector<float>& y, size_t margin)
{
    double sum = 0;
    size_t count = 0;
    for (size_t n = margin; n + margin < y.size(); ++n, ++count)
        sum += static_cast<double>(y[n]) * y[n];
    return std::sqrt(sum / static_cast<double>(count));
}

double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

constexpr size_t signalLength = 16000;
constexpr size_t margin = 600;

TEST(ResamplerTest, EqualRatesCopyBitForBit)
{
    std::mt19937 random(3);
    std::normal_distribution<float> noise;
    std::vector<float> x(1000);
    for (float& v : x)
        v = noise(random);
    const Resampler resampler(48000, 48000);
    EXPECT_TRUE(resampler.isIdentity());
    EXPECT_EQ(x, resample(resampler, x));
}

TEST(ResamplerTest, OutputLengthIsTheExactCeiling)
{
    EXPECT_EQ(1115u, Resampler(44100, 96000).outputLength(512)); // 1114.56
    EXPECT_EQ(236u, Resampler(96000, 44100).outputLength(512));  // 235.2
    EXPECT_EQ(1024u, Resampler(48000, 96000).outputLength(512)); // exact
    EXPECT_EQ(147u, Resampler(96000, 44100).outputLength(320));  // exact
    EXPECT_EQ(1u, Resampler(192000, 8000).outputLength(1));
    EXPECT_EQ(0u, Resampler(44100, 96000).outputLength(0));
}

TEST(ResamplerTest, SinesKeepFrequencyAndAmplitude)
{
    struct Case
    {
        uint32_t from;
        uint32_t to;
        double frequency;
    };
    for (const Case c : {Case{44100, 96000, 1000}, Case{44100, 96000, 15000}, Case{96000, 44100, 1000},
                         Case{96000, 44100, 18000}, Case{48000, 44100, 440}, Case{44100, 48000, 19000}})
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " at " +
                     std::to_string(c.frequency));
        const Resampler resampler(c.from, c.to);
        const auto y = resample(resampler, sine(c.frequency, c.from, signalLength));
        const SineFit fit = fitSine(y, c.to, c.frequency, margin);
        EXPECT_NEAR(0.5, fit.amplitude, 1e-5);
        // what the fit leaves is far below: the frequency is right and nothing was added
        EXPECT_LT(decibels(fit.residualRms * std::sqrt(2.0) / 0.5), -100.0);
    }
}

TEST(ResamplerTest, PassbandIsFlat)
{
    for (const auto& [from, to] :
         {std::pair<uint32_t, uint32_t>{44100, 96000}, {96000, 44100}, {48000, 44100}})
    {
        const Resampler resampler(from, to);
        const double edge = Resampler::passbandFraction * 0.5 * std::min(from, to);
        double ripple = 0;
        for (double f = 20; f <= edge; f += edge / 40)
        {
            const auto y = resample(resampler, sine(f, from, signalLength));
            ripple = std::max(ripple, std::fabs(decibels(fitSine(y, to, f, margin).amplitude / 0.5)));
        }
        std::printf("%u -> %u: passband ripple up to %.0f Hz: %.2e dB\n", from, to, edge, ripple);
        EXPECT_LT(ripple, 1e-4);
    }
}

TEST(ResamplerTest, NothingAboveTheNewNyquistFoldsBack)
{
    const Resampler resampler(96000, 44100);
    double worst = -1000;
    for (double f = 22050; f < 48000; f += 500)
    {
        const auto y = resample(resampler, sine(f, 96000, signalLength));
        worst = std::max(worst, decibels(rms(y, margin) * std::sqrt(2.0) / 0.5));
    }
    std::printf("96000 -> 44100: strongest alias of a sine between 22.05 and 48 kHz: %.1f dB\n", worst);
    EXPECT_LT(worst, -100.0);
}

TEST(ResamplerTest, UpsamplingAddsNoImages)
{
    const Resampler resampler(44100, 96000);
    double worst = -1000;
    for (double f = 1000; f < 19800; f += 1000)
    {
        const auto y = resample(resampler, sine(f, 44100, signalLength));
        worst = std::max(worst, decibels(fitSine(y, 96000, f, margin).residualRms * std::sqrt(2.0) / 0.5));
    }
    std::printf("44100 -> 96000: strongest image (all that is not the sine): %.1f dB\n", worst);
    EXPECT_LT(worst, -100.0);
}

TEST(ResamplerTest, KeepsTimingAndScalesByGain)
{
    std::vector<float> impulse(400, 0.0f);
    impulse[100] = 1.0f;
    const Resampler resampler(48000, 96000);
    std::vector<float> y(resampler.outputLength(impulse.size()));
    resampler.process(impulse.data(), impulse.size(), y.data(), y.size(), 1, 0.5);
    const auto peak =
        std::max_element(y.begin(), y.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_EQ(200, peak - y.begin());
    // symmetric around the peak, so no added latency or phase
    for (size_t k = 1; k < 150; ++k)
        ASSERT_NEAR(y[200 - k], y[200 + k], 1e-7) << k;
    // a cutoff at 95 % of the source Nyquist frequency: peak 0.95, times the gain 0.5
    EXPECT_NEAR(0.475, *peak, 1e-6);
}

TEST(ResamplerTest, SignalsAreProcessedIndependently)
{
    const auto a = sine(1000, 44100, 3000), b = sine(5000, 44100, 3000, 0.25);
    std::vector<float> both(a);
    both.insert(both.end(), b.begin(), b.end());
    const Resampler resampler(44100, 48000);
    const size_t outLength = resampler.outputLength(3000);
    std::vector<float> y(2 * outLength);
    resampler.process(both.data(), 3000, y.data(), outLength, 2);
    EXPECT_EQ(resample(resampler, a),
              std::vector<float>(y.begin(), y.begin() + static_cast<long>(outLength)));
    EXPECT_EQ(resample(resampler, b), std::vector<float>(y.begin() + static_cast<long>(outLength), y.end()));
}
} // namespace

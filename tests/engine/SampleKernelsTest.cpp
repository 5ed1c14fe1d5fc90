// The vectorised sample loops against the plain sample-by-sample loops they replace, bit for
// bit, on the values where vector code tends to differ: NaN, infinities, signed zeros,
// denormals, and lengths that leave a partial vector at the end.
#include "SampleKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float denormal = std::numeric_limits<float>::denorm_min() * 3.0f;

float referencePeak(const std::vector<float>& samples, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(samples[static_cast<size_t>(i)]));
    return peak;
}

float referenceFinite(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

// What audio file writers make of a float sample, written as they write it.
std::int32_t referenceFixed(float x)
{
    const double sample = x;
    if (sample <= -1.0)
        return std::numeric_limits<std::int32_t>::min();
    if (sample >= 1.0)
        return std::numeric_limits<std::int32_t>::max();
    union
    {
        std::int32_t asInt[2];
        double asDouble;
    } n;
    n.asDouble = (std::numeric_limits<std::int32_t>::max() * sample) + 6755399441055744.0;
    return n.asInt[0];
}

std::uint32_t bits(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

std::vector<float> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> samples(static_cast<size_t>(n));
    for (auto& s : samples)
        s = dist(rng);
    return samples;
}

struct Case
{
    const char* name;
    std::vector<float> samples;
};

// Each special value sits at several places, the last ones in the scalar tail of the loop.
std::vector<Case> cases()
{
    std::vector<Case> all;
    const auto with = [&](const char* name, std::vector<std::pair<int, float>> placed, float scale)
    {
        auto samples = noise(37, static_cast<unsigned>(all.size()) + 1);
        for (auto& s : samples)
            s *= scale;
        for (const auto& [index, value] : placed)
            samples[static_cast<size_t>(index)] = value;
        all.push_back({name, samples});
    };
    with("noise", {}, 1.0f);
    with("largest sample in the tail", {{36, -0.999f}}, 0.5f);
    with("NaN passed over", {{0, nan}, {5, -nan}, {36, nan}}, 1.0f);
    with("NaN before a larger sample", {{3, nan}, {4, 2.0f}}, 1.0f);
    with("positive infinity", {{9, inf}}, 1.0f);
    with("negative infinity in the tail", {{35, -inf}, {36, nan}}, 1.0f);
    with("signed zeros only", {}, 0.0f);
    with("negative zeros", {{1, -0.0f}, {2, -0.0f}}, 0.0f);
    with("denormals", {{7, -denormal}, {36, denormal * 2.0f}}, 0.0f);
    with("denormals and NaN", {{7, denormal}, {8, nan}}, 0.0f);
    with("tiny values", {}, 1.0e-30f);
    return all;
}
} // namespace

TEST(SampleKernels, PeakMagnitudeEqualsTheRunningMaximumForEveryLength)
{
    for (const auto& c : cases())
        for (int n = 0; n <= static_cast<int>(c.samples.size()); ++n)
            ASSERT_EQ(bits(SampleKernels::peakMagnitude(c.samples.data(), n)),
                      bits(referencePeak(c.samples, n)))
                << c.name << ", " << n << " samples";
}

TEST(SampleKernels, FiniteSamplesPassAndTheRestBecomeZero)
{
    for (const auto& c : cases())
        for (const float gain : {1.0f, 0.70710677f, -2.5f, 0.0f})
        {
            const auto n = static_cast<int>(c.samples.size());
            std::vector<float> copied(c.samples.size(), 9.0f);
            std::vector<float> scaled(c.samples.size(), 9.0f);
            SampleKernels::copyFinite(c.samples.data(), copied.data(), n);
            SampleKernels::multiplyFinite(c.samples.data(), gain, scaled.data(), n);
            for (size_t i = 0; i < c.samples.size(); ++i)
            {
                ASSERT_EQ(bits(copied[i]), bits(referenceFinite(c.samples[i]))) << c.name << ", sample " << i;
                ASSERT_EQ(bits(scaled[i]), bits(referenceFinite(c.samples[i]) * gain))
                    << c.name << ", gain " << gain << ", sample " << i;
            }
        }
}

TEST(SampleKernels, SumsAndProductsAreThoseOfPlainArithmetic)
{
    for (const auto& c : cases())
        for (const float gain : {1.0f, 0.70710677f, -2.5f, 0.0f})
        {
            const auto n = static_cast<int>(c.samples.size());
            std::vector<float> scaled(c.samples.size(), 9.0f);
            std::vector<float> sums(c.samples.size(), gain);
            SampleKernels::multiply(c.samples.data(), gain, scaled.data(), n);
            SampleKernels::addTo(c.samples.data(), sums.data(), n);
            for (size_t i = 0; i < c.samples.size(); ++i)
            {
                ASSERT_EQ(bits(scaled[i]), bits(c.samples[i] * gain)) << c.name << ", gain " << gain << ", sample " << i;
                ASSERT_EQ(bits(sums[i]), bits(gain + c.samples[i])) << c.name << ", " << gain << ", sample " << i;
            }
        }
}

TEST(SampleKernels, InPlaceConversionReadsEachSampleBeforeWritingIt)
{
    const auto c = cases()[4];
    auto samples = c.samples;
    SampleKernels::multiplyFinite(samples.data(), 0.5f, samples.data(), static_cast<int>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(bits(samples[i]), bits(referenceFinite(c.samples[i]) * 0.5f)) << i;
}

// Beyond the special values: the limits and the values next to them, and samples whose scaled
// value lies close to halfway between two integers, where the rounding shows.
TEST(SampleKernels, FixedSamplesAreWhatFileWritersMakeOfThem)
{
    auto all = cases();
    const float below1 = std::nextafter(1.0f, 0.0f);
    all.push_back({"limits", {1.0f, -1.0f, below1, -below1, 1.5f, -1.5f, 0.5f, -0.5f, 0.0f, -0.0f,
                              std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f), 2.0e-10f, -2.0e-10f}});
    std::vector<float> ties;
    for (int k = -20; k <= 20; ++k)
        ties.push_back(static_cast<float>((k + 0.5) / 2147483647.0));
    all.push_back({"near half steps", ties});
    for (const auto& c : all)
        for (int n = 0; n <= static_cast<int>(c.samples.size()); ++n)
        {
            std::vector<std::int32_t> fixed(c.samples.size() + 1, 12345);
            SampleKernels::toFixed(c.samples.data(), fixed.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(fixed[static_cast<size_t>(i)], referenceFixed(c.samples[static_cast<size_t>(i)]))
                    << c.name << ", " << n << " samples, sample " << i;
            ASSERT_EQ(fixed[static_cast<size_t>(n)], 12345) << c.name << ": wrote past " << n << " samples";
        }
}

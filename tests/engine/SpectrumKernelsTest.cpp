// The passes between a half-length complex DFT and the real frame's spectrum, bin for bin
// against their formulas written out once more in plain scalar code: whichever build of the
// kernels runs here (the vector one on most machines) must give exactly these bits, at the
// first and last bins, around the bins where its vector loops begin, and in the middle; the
// padding bins after the last one are cleared, whatever was in them.
#include "SpectrumKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::vector<float> randomValues(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<float> values(static_cast<size_t>(count));
    for (float& v : values)
        v = dist(rng);
    return values;
}

template<int N>
std::unique_ptr<SpectrumKernels::HalfDftTwiddles<N>> twiddles()
{
    auto t = std::make_unique<SpectrumKernels::HalfDftTwiddles<N>>();
    SpectrumKernels::fillTwiddles(*t);
    return t;
}

template<int N>
void expectSplitFormula()
{
    SCOPED_TRACE(N);
    using Spectrum = SpectrumOfSize<N>;
    constexpr int half = N / 2;
    const auto t = twiddles<N>();
    const auto z = randomValues(2 * half, 11);
    auto spectrum = std::make_unique<Spectrum>();
    std::fill(spectrum->re, spectrum->re + Spectrum::stride, std::numeric_limits<float>::quiet_NaN());
    std::fill(spectrum->im, spectrum->im + Spectrum::stride, std::numeric_limits<float>::quiet_NaN());
    SpectrumKernels::fromHalfLengthDft(z.data(), *t, *spectrum);
    for (int k = Spectrum::numBins; k < Spectrum::stride; ++k)
        ASSERT_TRUE(spectrum->re[k] == 0.0f && spectrum->im[k] == 0.0f) << "padding bin " << k;

    EXPECT_EQ(spectrum->re[0], z[0] + z[1]);
    EXPECT_EQ(spectrum->im[0], 0.0f);
    EXPECT_EQ(spectrum->re[half], z[0] - z[1]);
    EXPECT_EQ(spectrum->im[half], 0.0f);
    for (int k = 1; k < half; ++k)
    {
        const auto u = static_cast<size_t>(k);
        const auto v = static_cast<size_t>(half - k);
        const float sumRe = z[2 * u] + z[2 * v];
        const float sumIm = z[2 * u + 1] - z[2 * v + 1];
        const float diffRe = z[2 * u] - z[2 * v];
        const float diffIm = z[2 * u + 1] + z[2 * v + 1];
        const float c = t->cosine[k];
        const float s = t->sine[k];
        ASSERT_EQ(spectrum->re[k], 0.5f * (sumRe + c * diffIm - s * diffRe)) << "bin " << k;
        ASSERT_EQ(spectrum->im[k], 0.5f * (sumIm - c * diffRe - s * diffIm)) << "bin " << k;
    }
}

template<int N>
void expectMergeFormula()
{
    SCOPED_TRACE(N);
    using Spectrum = SpectrumOfSize<N>;
    constexpr int half = N / 2;
    const auto t = twiddles<N>();
    const auto re = randomValues(Spectrum::numBins, 12);
    const auto im = randomValues(Spectrum::numBins, 13);
    auto spectrum = std::make_unique<Spectrum>();
    std::copy(re.begin(), re.end(), spectrum->re);
    std::copy(im.begin(), im.end(), spectrum->im);
    alignas(64) float z[2 * half];

    for (const float scale : {1.0f, 0.0009765625f, 0.3f})
    {
        SpectrumKernels::toHalfLengthDft(*spectrum, *t, scale, z);
        // The imaginary parts of the first and last bins play no part.
        ASSERT_EQ(z[0], (re[0] + re[half]) * scale);
        ASSERT_EQ(z[1], (re[0] - re[half]) * scale);
        for (int k = 1; k < half; ++k)
        {
            const auto u = static_cast<size_t>(k);
            const auto v = static_cast<size_t>(half - k);
            const float sumRe = re[u] + re[v];
            const float sumIm = im[u] - im[v];
            const float diffRe = re[u] - re[v];
            const float diffIm = im[u] + im[v];
            const float c = t->cosine[k];
            const float s = t->sine[k];
            ASSERT_EQ(z[2 * k], (sumRe - c * diffIm - s * diffRe) * scale) << "bin " << k << " scale " << scale;
            ASSERT_EQ(z[2 * k + 1], (sumIm + c * diffRe - s * diffIm) * scale) << "bin " << k << " scale " << scale;
        }
    }
}
} // namespace

// Both transform sizes: the head's 1024-point and the tail's 4096-point spectra.
TEST(SpectrumKernels, SplittingTheHalfLengthDftGivesTheBitsOfItsFormula)
{
    expectSplitFormula<Spectrum::fftSize>();
    expectSplitFormula<LongSpectrum::fftSize>();
}

TEST(SpectrumKernels, MergingIntoTheHalfLengthDftGivesTheBitsOfItsFormula)
{
    expectMergeFormula<Spectrum::fftSize>();
    expectMergeFormula<LongSpectrum::fftSize>();
}

// The convolution's real FFT pairs: the layout and scaling the engine relies on, checked
// against a double-precision DFT at both sizes; frames at any address; plans made and released
// on several threads at once.
#include "RealFft.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int n = Spectrum::fftSize;

std::vector<float> randomFrame(unsigned seed, int length = n)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> frame(static_cast<size_t>(length));
    for (float& v : frame)
        v = dist(rng);
    return frame;
}

// Bin k of the unscaled forward DFT, sum of x[t] e^(-2 pi i k t / N), N the frame's length.
std::array<double, 2> dft(const std::vector<float>& x, int k)
{
    const int length = static_cast<int>(x.size());
    double re = 0.0, im = 0.0;
    for (int t = 0; t < length; ++t)
    {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>((k * t) % length) / length;
        re += x[static_cast<size_t>(t)] * std::cos(angle);
        im += x[static_cast<size_t>(t)] * std::sin(angle);
    }
    return {re, im};
}

bool sameBins(const Spectrum& a, const Spectrum& b)
{
    for (int k = 0; k < Spectrum::numBins; ++k)
        if (a.re[k] != b.re[k] || a.im[k] != b.im[k])
            return false;
    return true;
}
} // namespace

template<int N>
void expectUnscaledDftAndInverse(double binTolerance, double sampleTolerance)
{
    SCOPED_TRACE(N);
    using Bins = typename RealFftOfSize<N>::Bins;
    const auto frame = randomFrame(3, N);
    auto fft = std::make_unique<RealFftOfSize<N>>();
    auto spectrum = std::make_unique<Bins>();
    fft->forward(frame.data(), *spectrum);

    for (int k = 0; k < Bins::numBins; ++k)
    {
        const auto [re, im] = dft(frame, k);
        ASSERT_NEAR(spectrum->re[k], re, binTolerance) << "bin " << k;
        ASSERT_NEAR(spectrum->im[k], im, binTolerance) << "bin " << k;
    }

    std::vector<float> back(N);
    fft->inverse(*spectrum, back.data());
    for (int t = 0; t < N; ++t)
        ASSERT_NEAR(back[static_cast<size_t>(t)], static_cast<float>(N) * frame[static_cast<size_t>(t)],
                    sampleTolerance)
            << t;
}

// The head's 1024-point transforms and the tail's 4096-point ones. Float rounding of a
// transform of values up to 1: about 1e-4 at most at 1024 points, a few times that at 4096.
TEST(RealFft, ForwardIsTheUnscaledDftAndInverseReturnsTheFrameTimesItsLength)
{
    expectUnscaledDftAndInverse<Spectrum::fftSize>(2e-4, 2e-3);
    expectUnscaledDftAndInverse<LongSpectrum::fftSize>(8e-4, 2e-2);
}

TEST(RealFft, InverseIgnoresTheImaginaryPartsOfTheFirstAndLastBin)
{
    RealFft fft;
    auto spectrum = std::make_unique<Spectrum>();
    fft.forward(randomFrame(4).data(), *spectrum);
    std::vector<float> expected(n), actual(n);
    fft.inverse(*spectrum, expected.data());
    spectrum->im[0] = 5.0f;
    spectrum->im[Spectrum::numBins - 1] = -7.0f;
    fft.inverse(*spectrum, actual.data());
    EXPECT_EQ(actual, expected);
}

// The engine scales its output by 1/1024 on the bins; a power of two must give exactly the
// samples scaled after the transform.
TEST(RealFft, InverseScaledByAPowerOfTwoEqualsTheScaledSamples)
{
    RealFft fft;
    auto spectrum = std::make_unique<Spectrum>();
    fft.forward(randomFrame(8).data(), *spectrum);
    std::vector<float> unscaled(n), scaled(n);
    fft.inverse(*spectrum, unscaled.data());
    fft.inverse(*spectrum, scaled.data(), 1.0f / 1024.0f);
    for (int t = 0; t < n; ++t)
        ASSERT_EQ(scaled[static_cast<size_t>(t)], unscaled[static_cast<size_t>(t)] / 1024.0f) << t;
}

// Frames inside the caller's buffers start wherever the caller keeps them; every address must
// give the same bits as an aligned frame.
TEST(RealFft, FramesAtAnyAddressGiveTheSameResult)
{
    const auto frame = randomFrame(5);
    RealFft fft;
    auto aligned = std::make_unique<Spectrum>();
    auto shifted = std::make_unique<Spectrum>();
    fft.forward(frame.data(), *aligned);
    std::vector<float> alignedBack(n);
    fft.inverse(*aligned, alignedBack.data());

    std::vector<float> storage(n + 16);
    for (size_t offset = 0; offset < 16; ++offset)
    {
        float* at = storage.data() + offset;
        std::copy(frame.begin(), frame.end(), at);
        fft.forward(at, *shifted);
        EXPECT_TRUE(sameBins(*shifted, *aligned)) << "offset " << offset;
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), at)) << "input changed at offset " << offset;

        fft.inverse(*aligned, at);
        EXPECT_TRUE(std::equal(alignedBack.begin(), alignedBack.end(), at)) << "offset " << offset;
    }
}

// Plug-in instances come and go on whatever threads the host uses. Plans made and released on
// two threads at once must stay intact: every transform in between gives the reference bits.
TEST(RealFft, PlansMadeAndReleasedOnTwoThreadsAtOnceStayIntact)
{
    const auto frame = randomFrame(6);
    auto reference = std::make_unique<Spectrum>();
    RealFft().forward(frame.data(), *reference);

    std::array<int, 2> mismatches{};
    const auto churn = [&](size_t side)
    {
        auto spectrum = std::make_unique<Spectrum>();
        for (int i = 0; i < 1500; ++i)
        {
            RealFft fft;
            fft.forward(frame.data(), *spectrum);
            if (!sameBins(*spectrum, *reference))
                ++mismatches[side];
        }
    };
    std::thread other(churn, 1);
    churn(0);
    other.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

#include "Fft.h"
#include "Legendre.h"
#include "RigidSphere.h"
#include "TableWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double radius = 0.0875;
constexpr double speedOfSound = 343.0;

double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}
} // namespace

TEST(RigidSphere, LowFrequenciesPassTheHeadUnchangedButForTheTimeOfArrival)
{
    const RigidSphere sphere(radius, speedOfSound);
    for (const double cosAngle : {1.0, 0.5, 0.0, -0.5, -1.0})
        EXPECT_NEAR(std::abs(sphere.response(20.0, cosAngle)), 1.0, 0.01) << cosAngle;

    // Facing the source and facing away differ by 3 a / c at low frequencies.
    const double f = 50.0;
    const double delay =
        std::arg(sphere.response(f, 1.0) / sphere.response(f, -1.0)) / (2.0 * std::numbers::pi * f);
    EXPECT_NEAR(delay, 3.0 * radius / speedOfSound, 0.02 * 3.0 * radius / speedOfSound);
}

TEST(RigidSphere, HighFrequenciesDoubleOnTheLitSideAndFadeInTheShadow)
{
    const RigidSphere sphere(radius, speedOfSound);
    const struct
    {
        double frequency;
        double cosAngle;
        double lowDb;
        double highDb;
    } cases[] = {
        {20000.0, 1.0, 5.9, 6.1},       // a rigid surface facing the wave doubles its pressure
        {40000.0, 1.0, 5.95, 6.05},     //
        {8000.0, 0.0, 1.0, 4.0},        // grazing incidence
        {8000.0, -0.866, -12.0, -4.0},  // 150 degrees: the deepest shadow
        {16000.0, -0.866, -16.0, -8.0}, // deeper as the wavelength shrinks
        {8000.0, -1.0, -3.0, 3.0},      // the bright spot straight behind, where all paths meet
    };
    for (const auto& c : cases)
    {
        const double level = decibels(std::abs(sphere.response(c.frequency, c.cosAngle)));
        EXPECT_GT(level, c.lowDb) << c.frequency << " Hz, cos " << c.cosAngle;
        EXPECT_LT(level, c.highDb) << c.frequency << " Hz, cos " << c.cosAngle;
    }
}

TEST(RigidSphere, DiffuseFieldPowerIsTheMeanOverAllDirections)
{
    const RigidSphere sphere(radius, speedOfSound);
    for (const double frequency : {100.0, 1000.0, 5000.0, 20000.0})
    {
        // Directions spread evenly in cos(angle) are spread evenly over the sphere.
        const int n = 4000;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += std::norm(sphere.response(frequency, -1.0 + (2.0 * i + 1.0) / n));
        EXPECT_NEAR(sphere.diffuseFieldPower(frequency), sum / n, 1e-3 * sum / n) << frequency << " Hz";
    }
    // Physical optics: pressure doubled on the lit half, nothing in the shadow.
    EXPECT_NEAR(sphere.diffuseFieldPower(50000.0), 2.0, 0.05);
    EXPECT_NEAR(sphere.diffuseFieldPower(30.0), 1.0, 0.01);
}

TEST(RigidSphere, ResponseFacingTheSourceIsCausal)
{
    // Timed from the first contact, nothing may reach the point facing the source earlier;
    // a wrong time convention would turn the response round.
    const RigidSphere sphere(radius, speedOfSound);
    const int size = 1024;
    const double rate = 96000.0;
    std::vector<std::complex<double>> half(size / 2 + 1);
    for (int k = 0; k <= size / 2; ++k)
        half[static_cast<size_t>(k)] = sphere.response(k * rate / size, 1.0);
    const auto h = Fft(size).toTime(half);
    double early = 0.0;
    double total = 0.0;
    for (int n = 0; n < size; ++n)
    {
        total += h[static_cast<size_t>(n)] * h[static_cast<size_t>(n)];
        if (n >= size / 2)
            early += h[static_cast<size_t>(n)] * h[static_cast<size_t>(n)];
    }
    EXPECT_LT(early, 1e-4 * total);
    EXPECT_GT(h[0], 1.0); // the doubled pressure arrives at once
}

TEST(Legendre, MatchesClosedForms)
{
    for (const double x : {-1.0, -0.3, 0.0, 0.7, 1.0})
    {
        const auto p = Legendre::polynomials(x, 3);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_DOUBLE_EQ(p[0], 1.0);
        EXPECT_DOUBLE_EQ(p[1], x);
        EXPECT_NEAR(p[2], 0.5 * (3.0 * x * x - 1.0), 1e-15);
        EXPECT_NEAR(p[3], 0.5 * (5.0 * x * x * x - 3.0 * x), 1e-15);
    }
}

TEST(Fft, ToTimeInvertsAKnownSpectrum)
{
    const int size = 64;
    std::vector<std::complex<double>> half(size / 2 + 1);
    for (int k = 0; k <= size / 2; ++k)
        half[static_cast<size_t>(k)] = 0.5 * std::polar(1.0, -2.0 * std::numbers::pi * k * 3 / size);
    const auto h = Fft(size).toTime(half);
    for (int n = 0; n < size; ++n)
        EXPECT_NEAR(h[static_cast<size_t>(n)], n == 3 ? 0.5 : 0.0, 1e-12) << n;
}

TEST(Fft, MinimumPhaseKeepsTheMagnitudeAndPutsTheZerosInside)
{
    // 1 - 0.5 z^-1 is minimum-phase; 0.5 - z^-1 has the same magnitude and is not. Both
    // magnitudes must give back the first.
    const int size = 256;
    std::vector<double> magnitude(size / 2 + 1);
    std::vector<std::complex<double>> expected(size / 2 + 1);
    for (int k = 0; k <= size / 2; ++k)
    {
        const auto z1 = std::polar(1.0, -2.0 * std::numbers::pi * k / size);
        expected[static_cast<size_t>(k)] = 1.0 - 0.5 * z1;
        magnitude[static_cast<size_t>(k)] = std::abs(0.5 - z1);
    }
    const auto result = Fft(size).minimumPhase(magnitude);
    for (int k = 0; k <= size / 2; ++k)
        EXPECT_LT(std::abs(result[static_cast<size_t>(k)] - expected[static_cast<size_t>(k)]), 1e-9) << k;
}

TEST(TableWriter, LiteralsReadBackExactlyAndAreFloatLiterals)
{
    const float values[] = {0.0f,         -0.0f,        1.0f,    -2.0f,           0.1f,     1e-5f,
                            0.333333343f, 123456792.0f, 3.4e38f, 1.17549435e-38f, 1.0e-40f, -7.25e-3f};
    for (const float v : values)
    {
        const std::string text = TableWriter::literal(v);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), 'f') << text;
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text; // "1f" would not compile
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    }
}

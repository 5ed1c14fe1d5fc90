// Head angles and width turned into the input stage's targets.
#include "EngineTestSupport.h"

#include <numbers>
#include <string>

using namespace enginetest;

namespace
{
using Matrix = std::array<std::array<double, 3>, 3>;

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Yaw turns X toward Y about Z, pitch Z toward X about Y, roll Y toward Z about X; yaw first,
// about the fixed axes.
Matrix expectedRotation(double yaw, double pitch, double roll, double width)
{
    const auto angle = [](double turns) { return 2.0 * std::numbers::pi * turns; };
    const double y = angle(yaw), p = angle(pitch), r = angle(roll);
    const Matrix rz{{{std::cos(y), -std::sin(y), 0}, {std::sin(y), std::cos(y), 0}, {0, 0, 1}}};
    const Matrix ry{{{std::cos(p), 0, std::sin(p)}, {0, 1, 0}, {-std::sin(p), 0, std::cos(p)}}};
    const Matrix rx{{{1, 0, 0}, {0, std::cos(r), -std::sin(r)}, {0, std::sin(r), std::cos(r)}}};
    Matrix m = multiply(rx, multiply(ry, rz));
    for (auto& row : m)
        for (double& v : row)
            v *= width;
    return m;
}

void expectTarget(const BinauralEngine& engine, const Matrix& expected, double tolerance = 1e-6)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(engine.rotationTarget[static_cast<size_t>(3 * r + c)].load(), expected[r][c],
                        tolerance)
                << "row " << r << " column " << c;
}

// The processor's parameters (0 to 1) as they reach the engine.
struct Parameters
{
    std::string name;
    double yaw = 0.5, pitch = 0.5, roll = 0.5, width = 1.0;
    Matrix expected;
};

void PrintTo(const Parameters& p, std::ostream* os)
{
    *os << p.name;
}

void apply(BinauralEngine& engine, const Parameters& p)
{
    engine.setYaw(static_cast<float>(0.5 - p.yaw));
    engine.setPitch(static_cast<float>(p.pitch - 0.5));
    engine.setRoll(static_cast<float>(p.roll - 0.5));
    engine.setWidth(static_cast<float>(p.width));
}

class RotationTest : public ::testing::TestWithParam<Parameters>
{
};
} // namespace

TEST_P(RotationTest, ParametersGiveTheExpectedTargetMatrix)
{
    auto engine = makeEngine();
    apply(*engine, GetParam());
    expectTarget(*engine, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, RotationTest,
    ::testing::Values(
        Parameters{"centre", 0.5, 0.5, 0.5, 1.0, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        // Yaw 0.75 is -90 degrees: a source in front (X) ends up on the right (-Y).
        Parameters{"yawRight", 0.75, 0.5, 0.5, 1.0, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},
        // Positive pitch moves a frontal source down, positive roll a source on the left up.
        Parameters{"pitchUp", 0.5, 0.75, 0.5, 1.0, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}},
        Parameters{"rollUp", 0.5, 0.5, 0.75, 1.0, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},
        Parameters{"yawHalfTurnAtZero", 0.0, 0.5, 0.5, 1.0, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
        Parameters{"yawHalfTurnAtOne", 1.0, 0.5, 0.5, 1.0, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
        Parameters{"allAxesNarrowed", 0.4, 0.57, 0.3, 0.8, expectedRotation(0.1, 0.07, -0.2, 0.8)},
        Parameters{"widthZero", 0.3, 0.6, 0.9, 0.0, {}}),
    [](const auto& info) { return info.param.name; });

TEST(BinauralEngineRotation, WidthSetsTheWGainAndScale)
{
    struct Case
    {
        float width;
        float wGain;
    };
    for (const Case& c : {Case{0.0f, 1.4142f}, Case{1.0f, 1.0f}, Case{0.5f, 1.2071f}})
    {
        SCOPED_TRACE(c.width);
        auto engine = makeEngine();
        engine->setWidth(c.width);
        EXPECT_FLOAT_EQ(engine->wGainTarget.load(), c.wGain);
        EXPECT_EQ(engine->widthScale.load(), c.width);
        expectTarget(*engine, expectedRotation(0, 0, 0, c.width));
    }
}

TEST(BinauralEngineRotation, SettersStoreTheAngleState)
{
    auto engine = makeEngine();
    engine->setYaw(-0.25f);
    engine->setPitch(0.125f);
    EXPECT_EQ(engine->angleTurns[0].load(), -0.25f);
    EXPECT_EQ(engine->angleTurns[1].load(), 0.125f);
    EXPECT_EQ(engine->angleTurns[2].load(), 0.0f);
    EXPECT_NEAR(engine->cosAngle[1].load(), std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(engine->sinAngle[1].load(), std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(engine->sinAngle[0].load(), -1.0, 1e-7);
}

// End to end through the input stage: with yaw at 0.75 a signal on X reaches the Y channel
// inverted, and nothing else.
TEST(BinauralEngineRotation, YawRightMovesXOntoMinusY)
{
    auto engine = makeEngine();
    engine->setYaw(-0.25f);
    Signal input(settleSamples + frame);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (float& v : input.channels[1])
        v = dist(rng);
    render(*engine, input);

    for (int i = 0; i < frame; ++i)
    {
        const float x = input.channels[1][static_cast<size_t>(settleSamples + i)];
        ASSERT_NEAR(engine->workBlock[1][i], 0.0f, 1e-6f);
        ASSERT_NEAR(engine->workBlock[2][i], -x, 1e-6f);
        ASSERT_EQ(engine->workBlock[3][i], 0.0f);
    }
}

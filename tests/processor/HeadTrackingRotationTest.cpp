#include "HeadRotation.h"
#include "HeadTrackingTestSupport.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using Matrix = std::array<std::array<double, 3>, 3>;

// The head's rotation matrix, straight from a unit quaternion.
Matrix headMatrix(double w, double x, double y, double z)
{
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

juce::OSCMessage angles(double yaw, double pitch, double roll)
{
    return juce::OSCMessage(juce::OSCAddressPattern("/orvella/ypr"), static_cast<float>(yaw),
                            static_cast<float>(pitch), static_cast<float>(roll));
}

std::array<double, 3> dials(LumarindAudioProcessor& processor)
{
    return {dialDegrees(processor, LumarindAudioProcessor::yawIndex),
            dialDegrees(processor, LumarindAudioProcessor::pitchIndex),
            dialDegrees(processor, LumarindAudioProcessor::rollIndex)};
}

void expectDials(LumarindAudioProcessor& processor, std::array<double, 3> expected)
{
    const auto actual = dials(processor);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1.0e-3) << "axis " << i;
}
} // namespace

// Whatever the quaternion, the engine must turn the field by the inverse of the head, through
// the Yaw, Pitch and Roll values it was converted to, including where yaw and roll become
// the same axis (pitch +-90 degrees).
TEST(HeadTrackingRotation, QuaternionAndEngineMatrixAgree)
{
    std::mt19937 random(20261216);
    std::normal_distribution<double> gaussian;
    std::uniform_real_distribution<double> uniform(-180.0, 180.0);
    std::vector<std::array<float, 4>> quaternions;
    for (int i = 0; i < 300; ++i)
        quaternions.push_back({static_cast<float>(gaussian(random)), static_cast<float>(gaussian(random)),
                               static_cast<float>(gaussian(random)), static_cast<float>(gaussian(random))});
    for (double offset : {0.0, 1.0e-7, 1.0e-5, 1.0e-3, 0.1})
        for (double sign : {1.0, -1.0})
            for (int i = 0; i < 10; ++i)
            {
                const auto q = HeadRotation::fromAngles({uniform(random), sign * (90.0 - offset), uniform(random)});
                quaternions.push_back(
                    {static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
            }

    auto processor = makePreparedProcessor();
    auto& tracker = processor->headTracking.tracker();
    // A head tracker's quaternion is the head; a scene rotator's is the field's own turn.
    for (const char* address : {"/quaternion", "/SceneRotator/quaternions"})
    {
        SCOPED_TRACE(address);
        const bool turnsTheScene = juce::String(address).startsWith("/SceneRotator");
        double worst = 0.0;
        for (const auto& q : quaternions)
        {
            ASSERT_TRUE(tracker.handleMessage(juce::OSCMessage(juce::OSCAddressPattern(address), q[0], q[1], q[2], q[3])));
            runBlock(*processor);

            const double length =
                std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
            const auto rotation = headMatrix(q[0] / length, q[1] / length, q[2] / length, q[3] / length);
            for (size_t row = 0; row < 3; ++row)
                for (size_t column = 0; column < 3; ++column)
                {
                    // The field turns by the transpose (inverse) of the head.
                    const double engine = processor->engine.rotationTarget[row * 3 + column].load();
                    const double expected = turnsTheScene ? rotation[row][column] : rotation[column][row];
                    worst = std::max(worst, std::fabs(engine - expected));
                }
        }
        EXPECT_LT(worst, 2.0e-5);
    }
}

namespace
{
Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix result{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            for (size_t k = 0; k < 3; ++k)
                result[i][j] += a[i][k] * b[k][j];
    return result;
}

// Turns by the right-hand rule about the fixed X, Y and Z axes (X front, Y left, Z up).
Matrix aboutX(double degrees)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Matrix aboutY(double degrees)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Matrix aboutZ(double degrees)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

double largestDifference(LumarindAudioProcessor& processor, const Matrix& expected)
{
    double worst = 0.0;
    for (size_t row = 0; row < 3; ++row)
        for (size_t column = 0; column < 3; ++column)
            worst = std::max(worst, std::fabs(processor.engine.rotationTarget[row * 3 + column].load() - expected[row][column]));
    return worst;
}
} // namespace

// A scene rotator's angles turn the field itself: roll, then pitch, then yaw, each about the
// fixed axes. Single-axis messages keep the other two angles as last sent, in the same frame.
TEST(HeadTrackingRotation, SceneRotatorAnglesTurnTheFieldRollPitchYaw)
{
    std::mt19937 random(1216);
    std::uniform_real_distribution<double> uniform(-180.0, 180.0);
    auto processor = makePreparedProcessor();
    auto& tracker = processor->headTracking.tracker();
    auto scene = [](double yaw, double pitch, double roll)
    { return product(aboutZ(yaw), product(aboutY(pitch), aboutX(roll))); };
    auto send = [&](const char* address, std::initializer_list<float> values)
    {
        juce::OSCMessage message{juce::OSCAddressPattern(address)};
        for (float value : values)
            message.addFloat32(value);
        return tracker.handleMessage(message);
    };

    for (int i = 0; i < 50; ++i)
    {
        const float yaw = static_cast<float>(uniform(random)), pitch = static_cast<float>(uniform(random) / 2),
                    roll = static_cast<float>(uniform(random));
        ASSERT_TRUE(send("/SceneRotator/ypr", {yaw, pitch, roll}));
        runBlock(*processor);
        EXPECT_LT(largestDifference(*processor, scene(yaw, pitch, roll)), 2.0e-5) << yaw << " " << pitch << " " << roll;

        const float newYaw = static_cast<float>(uniform(random));
        ASSERT_TRUE(send("/SceneRotator/yaw", {newYaw}));
        runBlock(*processor);
        EXPECT_LT(largestDifference(*processor, scene(newYaw, pitch, roll)), 2.0e-5);
        ASSERT_TRUE(send("/SceneRotator/pitch", {-pitch}));
        ASSERT_TRUE(send("/SceneRotator/roll", {yaw}));
        runBlock(*processor);
        EXPECT_LT(largestDifference(*processor, scene(newYaw, -pitch, yaw)), 2.0e-5);
    }

    // A head tracker's single axis after a scene rotator's pose reads that pose as the head's.
    ASSERT_TRUE(send("/SceneRotator/ypr", {30.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(send("/pitch", {10.0f}));
    runBlock(*processor);
    const Matrix head = product(aboutZ(-30.0), aboutY(10.0));
    const Matrix field = {{{head[0][0], head[1][0], head[2][0]}, {head[0][1], head[1][1], head[2][1]},
                           {head[0][2], head[1][2], head[2][2]}}};
    EXPECT_LT(largestDifference(*processor, field), 2.0e-5);
}

TEST(HeadTrackingRotation, InvertSwitchesAndCentre)
{
    struct Case
    {
        const char* what;
        std::array<bool, 3> inverted;
        std::vector<juce::OSCMessage> beforeCentre;
        bool centre;
        std::vector<juce::OSCMessage> afterCentre;
        std::array<double, 3> dials;
    };
    const Case cases[] = {
        {"no switch", {false, false, false}, {}, false, {angles(30, 20, 10)}, {30, 20, 10}},
        {"invert yaw", {true, false, false}, {}, false, {angles(30, 20, 10)}, {-30, 20, 10}},
        {"invert pitch", {false, true, false}, {}, false, {angles(30, 20, 10)}, {30, -20, 10}},
        {"invert roll", {false, false, true}, {}, false, {angles(30, 20, 10)}, {30, 20, -10}},
        {"invert all", {true, true, true}, {}, false, {angles(30, 20, 10)}, {-30, -20, -10}},
        {"centre makes the current pose straight ahead", {false, false, false}, {angles(30, 40, -20)}, true, {},
         {0, 0, 0}},
        {"centre counts turns from there", {false, false, false}, {angles(30, 0, 0)}, true, {angles(50, 0, 0)},
         {20, 0, 0}},
        {"centre across the back", {false, false, false}, {angles(170, 0, 0)}, true, {angles(-170, 0, 0)}, {20, 0, 0}},
        {"centre with an inverted axis", {true, false, false}, {angles(30, 0, 0)}, true, {angles(10, 0, 0)},
         {20, 0, 0}},
        {"centre without tracker data clears", {false, false, false}, {}, true, {angles(30, 0, 0)}, {30, 0, 0}},
        // Turns after a centre are the head's turns from the centred pose, so the offset is
        // taken off before the pose (offset inverse x pose): the other way round, a pitch or
        // roll from a centred yaw would tilt about a turned axis and leak into every dial.
        {"centre yaw, then pitch", {false, false, false}, {angles(30, 0, 0)}, true, {angles(30, 20, 0)}, {0, 20, 0}},
        {"centre yaw, then roll", {false, false, false}, {angles(-60, 0, 0)}, true, {angles(-60, 0, 25)}, {0, 0, 25}},
        {"centre yaw, then yaw and pitch", {false, false, false}, {angles(30, 0, 0)}, true, {angles(50, -20, 0)},
         {20, -20, 0}},
        {"centre yaw and pitch, then roll", {false, false, false}, {angles(90, 30, 0)}, true, {angles(90, 30, -15)},
         {0, 0, -15}},
        {"centre yaw with pitch inverted, then pitch", {false, true, false}, {angles(30, 0, 0)}, true,
         {angles(30, 20, 0)}, {0, -20, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HeadTracker tracker;
        for (int axis = 0; axis < 3; ++axis)
            tracker.setInverted(static_cast<HeadTracker::Axis>(axis), c.inverted[static_cast<size_t>(axis)]);
        for (const auto& m : c.beforeCentre)
            ASSERT_TRUE(tracker.handleMessage(m));
        if (c.centre)
            tracker.centre();
        for (const auto& m : c.afterCentre)
            ASSERT_TRUE(tracker.handleMessage(m));

        // What the processor's next block applies to Yaw, Pitch and Roll.
        HeadRotation::ParameterValues values;
        std::uint32_t generation = 0;
        ASSERT_TRUE(tracker.takeUpdate(values, generation));
        const double dials[3] = {(values.yaw - 0.5) * 360.0, (values.pitch - 0.5) * 360.0, (values.roll - 0.5) * 360.0};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(dials[i], c.dials[i], 1.0e-3) << "axis " << i;
    }
}

TEST(HeadTrackingRotation, SwitchingTrackingOffClearsTheCentre)
{
    auto processor = makePreparedProcessor();
    auto& tracking = processor->headTracking;
    ASSERT_GT(enableOnFreePort(tracking), 0);
    ASSERT_TRUE(tracking.tracker().handleMessage(angles(30, 0, 0)));
    tracking.tracker().centre();
    runBlock(*processor);
    expectDials(*processor, {0, 0, 0});

    tracking.setEnabled(false);
    tracking.setEnabled(true);
    ASSERT_TRUE(tracking.tracker().handleMessage(angles(30, 0, 0)));
    runBlock(*processor);
    expectDials(*processor, {30, 0, 0});
    tracking.setEnabled(false);
}

// Switches change the dials at once when tracker data is there; nothing moves without data.
TEST(HeadTrackingRotation, SwitchesApplyToTheLastPoseOnlyWhenThereIsOne)
{
    auto processor = makePreparedProcessor();
    auto& tracker = processor->headTracking.tracker();
    processor->setParameterNotifyingHost(LumarindAudioProcessor::yawIndex, 0.6f);
    tracker.setInverted(HeadTracker::yawAxis, true);
    tracker.centre();
    runBlock(*processor);
    EXPECT_EQ(processor->getParameter(LumarindAudioProcessor::yawIndex), 0.6f);

    ASSERT_TRUE(tracker.handleMessage(angles(45, 0, 0)));
    runBlock(*processor);
    expectDials(*processor, {-45, 0, 0});
    tracker.setInverted(HeadTracker::yawAxis, false);
    runBlock(*processor);
    expectDials(*processor, {45, 0, 0});
}

// As MIDI controllers do, a tracker's pose reaches the host through parameter notifications,
// once per pose, from the block after it arrived.
TEST(HeadTrackingRotation, PosesAreAnnouncedToTheHostOnce)
{
    struct Recorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            changes.emplace_back(index, value);
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> changes;
    };
    auto processor = makePreparedProcessor();
    Recorder recorder;
    processor->addListener(&recorder);

    ASSERT_TRUE(processor->headTracking.tracker().handleMessage(angles(90, -45, 30)));
    EXPECT_TRUE(recorder.changes.empty()) << "nothing moves before the audio thread takes the pose";
    runBlock(*processor);
    runBlock(*processor);

    const std::vector<std::pair<int, float>> expected = {
        {LumarindAudioProcessor::yawIndex, 0.75f},
        {LumarindAudioProcessor::pitchIndex, 0.375f},
        {LumarindAudioProcessor::rollIndex, 0.5f + 30.0f / 360.0f}};
    ASSERT_EQ(recorder.changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(recorder.changes[i].first, expected[i].first);
        EXPECT_NEAR(recorder.changes[i].second, expected[i].second, 1.0e-6f);
    }
    processor->removeListener(&recorder);
}

#include "HeadTrackingTestSupport.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
using Messages = std::vector<juce::OSCMessage>;

struct Dials
{
    double yaw, pitch, roll;
};

// A processor listening on a free port, with a sender aimed at it.
struct Listening
{
    Listening()
    {
        port = enableOnFreePort(processor->headTracking);
        connected = sender.connect("127.0.0.1", port);
    }

    // Sends and waits until the receiver has dealt with the message, then runs a block.
    void send(const juce::OSCMessage& message)
    {
        const auto& tracker = processor->headTracking.tracker();
        const auto before = tracker.acceptedCount() + tracker.ignoredCount();
        ASSERT_TRUE(sender.send(message));
        ASSERT_TRUE(eventually([&] { return tracker.acceptedCount() + tracker.ignoredCount() > before; }));
        runBlock(*processor);
    }

    Dials dials() const
    {
        return {dialDegrees(*processor, LumarindAudioProcessor::yawIndex),
                dialDegrees(*processor, LumarindAudioProcessor::pitchIndex),
                dialDegrees(*processor, LumarindAudioProcessor::rollIndex)};
    }

    // Where the engine puts a source that the recording has in direction (x, y, z).
    std::array<double, 3> heard(std::array<double, 3> source) const
    {
        std::array<double, 3> result{};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                result[static_cast<size_t>(row)] +=
                    processor->engine.rotationTarget[static_cast<size_t>(row * 3 + column)].load() *
                    source[static_cast<size_t>(column)];
        return result;
    }

    std::unique_ptr<LumarindAudioProcessor> processor = makePreparedProcessor();
    int port = -1;
    juce::OSCSender sender;
    bool connected = false;
};

void expectDials(const Dials& actual, const Dials& expected)
{
    EXPECT_NEAR(actual.yaw, expected.yaw, 1.0e-3);
    EXPECT_NEAR(actual.pitch, expected.pitch, 1.0e-3);
    EXPECT_NEAR(actual.roll, expected.roll, 1.0e-3);
}

juce::OSCMessage message(const char* address, std::initializer_list<float> values)
{
    juce::OSCMessage m{juce::OSCAddressPattern(address)};
    for (float value : values)
        m.addFloat32(value);
    return m;
}

// A raw packet: address, type tags and argument bytes, each padded as OSC pads strings.
juce::MemoryBlock packet(const std::string& address, const std::string& tags, const std::vector<juce::uint8>& data)
{
    juce::MemoryBlock block;
    auto addPadded = [&block](const std::string& text)
    {
        block.append(text.data(), text.size());
        const size_t padding = 4 - text.size() % 4;
        const std::vector<char> zeros(padding, 0);
        block.append(zeros.data(), padding);
    };
    addPadded(address);
    addPadded(tags);
    if (!data.empty())
        block.append(data.data(), data.size());
    return block;
}

constexpr float cos45 = 0.70710678f;
} // namespace

TEST(HeadTrackingOsc, EveryAddressFormReachesTheDials)
{
    struct Case
    {
        const char* what;
        Messages messages;
        Dials dials;
    };
    juce::OSCMessage integers{juce::OSCAddressPattern("/ypr")};
    integers.addInt32(-40);
    integers.addInt32(0);
    integers.addInt32(0);
    const Case cases[] = {
        {"own angles are the dials' angles", {message("/orvella/ypr", {30.0f, 20.0f, 10.0f})}, {30.0, 20.0, 10.0}},
        {"/ypr yaw left", {message("/ypr", {30.0f, 0.0f, 0.0f})}, {30.0, 0.0, 0.0}},
        {"/ypr pitch nose down", {message("/ypr", {0.0f, 20.0f, 0.0f})}, {0.0, -20.0, 0.0}},
        {"/ypr roll left ear up", {message("/ypr", {0.0f, 0.0f, 10.0f})}, {0.0, 0.0, -10.0}},
        {"/ypr as whole numbers", {integers}, {-40.0, 0.0, 0.0}},
        {"/SceneRotator/ypr turns the scene: yaw right is the head turned left",
         {message("/SceneRotator/ypr", {-60.0f, 0.0f, 0.0f})},
         {60.0, 0.0, 0.0}},
        {"angles beyond a turn wrap", {message("/ypr", {390.0f, 0.0f, -370.0f})}, {30.0, 0.0, 10.0}},
        {"/quaternion yaw 90 left", {message("/quaternion", {cos45, 0.0f, 0.0f, cos45})}, {90.0, 0.0, 0.0}},
        {"/quaternion is normalised first", {message("/quaternion", {3.0f, 0.0f, 0.0f, 3.0f})}, {90.0, 0.0, 0.0}},
        {"/SceneRotator/quaternions: scene pitched down is the head looking up",
         {message("/SceneRotator/quaternions", {cos45, 0.0f, cos45, 0.0f})},
         {0.0, 90.0, 0.0}},
        {"/orvella/quaternion roll", {message("/orvella/quaternion", {cos45, cos45, 0.0f, 0.0f})}, {0.0, 0.0, -90.0}},
        {"/yaw, /pitch, /roll one by one",
         {message("/ypr", {10.0f, 20.0f, 30.0f}), message("/yaw", {-50.0f}), message("/pitch", {5.0f}),
          message("/roll", {-15.0f})},
         {-50.0, -5.0, 15.0}},
        {"/SceneRotator/yaw alone",
         {message("/SceneRotator/ypr", {0.0f, 0.0f, 0.0f}), message("/SceneRotator/yaw", {45.0f})},
         {-45.0, 0.0, 0.0}},
        {"/SceneRotator/pitch alone",
         {message("/SceneRotator/ypr", {0.0f, 0.0f, 0.0f}), message("/SceneRotator/pitch", {-30.0f})},
         {0.0, -30.0, 0.0}},
        {"/SceneRotator/roll alone",
         {message("/SceneRotator/ypr", {0.0f, 0.0f, 0.0f}), message("/SceneRotator/roll", {12.0f})},
         {0.0, 0.0, 12.0}},
    };

    Listening listening;
    ASSERT_GT(listening.port, 0);
    ASSERT_TRUE(listening.connected);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto acceptedBefore = listening.processor->headTracking.tracker().acceptedCount();
        for (const auto& m : c.messages)
            listening.send(m);
        EXPECT_EQ(listening.processor->headTracking.tracker().acceptedCount() - acceptedBefore, c.messages.size());
        expectDials(listening.dials(), c.dials);
    }
    EXPECT_EQ(listening.processor->headTracking.tracker().ignoredCount(), 0u);
    EXPECT_EQ(listening.processor->headTracking.getStatus(), OscHeadTracking::Status::receiving);
    EXPECT_TRUE(listening.processor->headTracking.getStatusText().startsWith("receiving"));
}

// The sign convention the README documents: which way the scene turns as the head turns.
TEST(HeadTrackingOsc, TheSceneTurnsAgainstTheHead)
{
    struct Case
    {
        const char* what;
        juce::OSCMessage pose;
        std::array<double, 3> source;
        std::array<double, 3> heard;
    };
    const std::array<double, 3> front{1, 0, 0}, left{0, 1, 0}, up{0, 0, 1}, right{0, -1, 0}, down{0, 0, -1};
    const Case cases[] = {
        {"head 90 left: a source on the left is in front", message("/orvella/ypr", {90, 0, 0}), left, front},
        {"head 90 left: the front source is on the right", message("/orvella/ypr", {90, 0, 0}), front, right},
        {"same from a tracker", message("/ypr", {90, 0, 0}), left, front},
        {"same from a scene-rotator tracker, which sends the scene's turn", message("/SceneRotator/ypr", {-90, 0, 0}),
         left, front},
        {"scene yaw 90 carries the front source to the left", message("/SceneRotator/ypr", {90, 0, 0}), front, left},
        {"scene pitch 90 carries the front source down", message("/SceneRotator/ypr", {0, 90, 0}), front, down},
        {"scene roll 90 carries the left source up", message("/SceneRotator/ypr", {0, 0, 90}), left, up},
        {"scene roll, then pitch, then yaw about the fixed axes", message("/SceneRotator/ypr", {90, 90, 0}), left,
         {-1, 0, 0}},
        {"scene quaternion yaw 90", message("/SceneRotator/quaternions", {cos45, 0, 0, cos45}), front, left},
        {"same as a quaternion", message("/quaternion", {cos45, 0, 0, cos45}), left, front},
        {"head 90 up: a source above is in front", message("/orvella/ypr", {0, 90, 0}), up, front},
        {"same from a tracker (nose up is negative)", message("/ypr", {0, -90, 0}), up, front},
        {"head tilted 90 right: a source on the left is below", message("/ypr", {0, 0, 90}), left, down},
        {"same on the dials (tilt right is negative)", message("/orvella/ypr", {0, 0, -90}), left, down},
    };
    Listening listening;
    ASSERT_TRUE(listening.connected);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        listening.send(c.pose);
        const auto heard = listening.heard(c.source);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(heard[i], c.heard[i], 1.0e-5) << "component " << i;
    }
}

TEST(HeadTrackingOsc, HostileMessagesAreCountedAndNeverApplied)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    juce::OSCMessage withText = message("/ypr", {1.0f, 2.0f});
    withText.addString("3");
    juce::OSCMessage withBlob = message("/quaternion", {1.0f, 0.0f, 0.0f});
    withBlob.addBlob(juce::MemoryBlock(4, true));
    const std::pair<const char*, juce::OSCMessage> messages[] = {
        {"too few angles", message("/ypr", {1, 2})},
        {"too many angles", message("/ypr", {1, 2, 3, 4})},
        {"text for an angle", withText},
        {"NaN yaw", message("/ypr", {nan, 0, 0})},
        {"infinite roll", message("/SceneRotator/ypr", {0, 0, -inf})},
        {"NaN single axis", message("/pitch", {nan})},
        {"single axis without argument", message("/yaw", {})},
        {"zero quaternion", message("/quaternion", {0, 0, 0, 0})},
        {"vanishing quaternion", message("/orvella/quaternion", {1e-9f, 0, 0, 1e-9f})},
        {"NaN quaternion", message("/SceneRotator/quaternions", {nan, 0, 0, 1})},
        {"infinite quaternion", message("/quaternion", {inf, 0, 0, 0})},
        {"quaternion of three", message("/quaternion", {1, 0, 0})},
        {"blob in a quaternion", withBlob},
        {"unknown address", message("/orvella/yaw", {10})},
        {"address with a suffix", message("/ypr/0", {10, 0, 0})},
        {"wrong letter case", message("/YPR", {10, 0, 0})},
    };
    const std::pair<const char*, juce::MemoryBlock> packets[] = {
        {"not OSC at all", juce::MemoryBlock("garbage, not a packet", 21)},
        {"arguments cut short", packet("/ypr", ",fff", {0x41, 0x20, 0, 0})},
        {"unknown type tag", packet("/ypr", ",ddd", std::vector<juce::uint8>(24, 0))},
        {"no type tags", packet("/ypr", "", {})},
    };

    Listening listening;
    ASSERT_TRUE(listening.connected);
    const auto& tracker = listening.processor->headTracking.tracker();
    for (const auto& [what, m] : messages)
    {
        SCOPED_TRACE(what);
        const auto ignoredBefore = tracker.ignoredCount();
        listening.send(m);
        EXPECT_EQ(tracker.ignoredCount(), ignoredBefore + 1);
    }
    juce::DatagramSocket raw(false);
    for (const auto& [what, bytes] : packets)
    {
        SCOPED_TRACE(what);
        const auto ignoredBefore = tracker.ignoredCount();
        ASSERT_EQ(raw.write("127.0.0.1", listening.port, bytes.getData(), static_cast<int>(bytes.getSize())),
                  static_cast<int>(bytes.getSize()));
        EXPECT_TRUE(eventually([&] { return tracker.ignoredCount() > ignoredBefore; }));
    }
    runBlock(*listening.processor);
    EXPECT_EQ(tracker.acceptedCount(), 0u);
    expectDials(listening.dials(), {0.0, 0.0, 0.0});
    EXPECT_EQ(listening.processor->headTracking.getStatus(), OscHeadTracking::Status::noData);
}

TEST(HeadTrackingOsc, TwoInstancesOnTwoPortsEachHearTheirOwn)
{
    Listening first, second;
    ASSERT_TRUE(first.connected && second.connected);
    ASSERT_NE(first.port, second.port);
    first.send(message("/orvella/ypr", {30, 0, 0}));
    second.send(message("/orvella/ypr", {-45, 0, 0}));
    runBlock(*first.processor);
    EXPECT_NEAR(first.dials().yaw, 30.0, 1.0e-3);
    EXPECT_NEAR(second.dials().yaw, -45.0, 1.0e-3);
    EXPECT_EQ(first.processor->headTracking.tracker().acceptedCount(), 1u);
    EXPECT_EQ(second.processor->headTracking.tracker().acceptedCount(), 1u);
}

TEST(HeadTrackingOsc, APortInUseIsReportedAndFreedWhenThePluginCloses)
{
    auto holder = std::make_unique<Listening>();
    ASSERT_GT(holder->port, 0);
    const int port = holder->port;

    auto second = makePreparedProcessor();
    second->headTracking.setPort(port);
    second->headTracking.setEnabled(true);
    EXPECT_EQ(second->headTracking.getStatus(), OscHeadTracking::Status::portInUse);
    EXPECT_EQ(second->headTracking.getStatusText(), "port " + juce::String(port) + " in use");
    EXPECT_TRUE(second->headTracking.isEnabled()) << "the user's choice stays; only the port failed";

    holder->send(message("/orvella/ypr", {20, 0, 0}));
    EXPECT_EQ(second->headTracking.tracker().acceptedCount(), 0u);

    holder.reset();
    EXPECT_TRUE(portIsFree(port)) << "closing the plug-in must free its port at once";

    second->headTracking.setEnabled(false);
    EXPECT_EQ(second->headTracking.getStatusText(), "off");
    second->headTracking.setEnabled(true);
    EXPECT_EQ(second->headTracking.getStatusText(), "no data on port " + juce::String(port));
    second->headTracking.setEnabled(false);
    EXPECT_TRUE(portIsFree(port)) << "switching tracking off must free the port";
}

// A tracker that stops sending counts as gone after two seconds without a message: the
// status falls back to "no data" by itself, and the next message brings "receiving" back.
TEST(HeadTrackingOsc, TheStatusFallsBackToNoDataTwoSecondsAfterTheLastMessage)
{
    Listening listening;
    ASSERT_TRUE(listening.connected);
    const auto& tracking = listening.processor->headTracking;
    const auto noData = "no data on port " + juce::String(listening.port);

    const auto sent = std::chrono::steady_clock::now();
    listening.send(message("/ypr", {10, 0, 0}));
    ASSERT_EQ(tracking.getStatus(), OscHeadTracking::Status::receiving);

    // Polled rather than slept through, with some slack beyond the two seconds for a busy
    // machine; the time it took shows the status did not fall back early.
    ASSERT_TRUE(eventually([&] { return tracking.getStatusText() == noData; }, std::chrono::seconds(4)))
        << tracking.getStatusText();
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(1900));

    listening.send(message("/ypr", {20, 0, 0}));
    EXPECT_EQ(tracking.getStatus(), OscHeadTracking::Status::receiving);
}

TEST(HeadTrackingOsc, PortsOutsideTheUserRangeAreClamped)
{
    OscHeadTracking tracking;
    const std::pair<int, int> cases[] = {{80, 1024}, {0, 1024}, {-5, 1024}, {70000, 65535}, {1024, 1024}, {65535, 65535}, {9001, 9001}};
    for (const auto& [requested, expected] : cases)
    {
        tracking.setPort(requested);
        EXPECT_EQ(tracking.getPort(), expected) << requested;
    }
    EXPECT_EQ(tracking.getStatus(), OscHeadTracking::Status::off);
}

TEST(HeadTrackingOsc, BundlesAreOpenedToTheLastMessage)
{
    Listening listening;
    ASSERT_TRUE(listening.connected);
    juce::OSCBundle inner;
    inner.addElement(message("/orvella/ypr", {-20, 5, 0}));
    juce::OSCBundle outer;
    outer.addElement(message("/ypr", {60, 0, 0}));
    outer.addElement(message("/unknown", {1}));
    outer.addElement(inner);
    ASSERT_TRUE(listening.sender.send(outer));

    const auto& tracker = listening.processor->headTracking.tracker();
    ASSERT_TRUE(eventually([&] { return tracker.acceptedCount() + tracker.ignoredCount() == 3; }));
    runBlock(*listening.processor);
    EXPECT_EQ(tracker.acceptedCount(), 2u);
    EXPECT_EQ(tracker.ignoredCount(), 1u);
    expectDials(listening.dials(), {-20.0, 5.0, 0.0});
}

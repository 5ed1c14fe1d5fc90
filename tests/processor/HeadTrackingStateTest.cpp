#include "HeadTrackingTestSupport.h"
#include "ProcessorTestSupport.h"
#include "StateEnvelope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
std::unique_ptr<juce::XmlElement> stateXml(const juce::MemoryBlock& block)
{
    return juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                                 static_cast<int>(block.getSize()) - 9));
}

bool sameSettings(const OscHeadTracking::Settings& a, const OscHeadTracking::Settings& b)
{
    return a.enabled == b.enabled && a.port == b.port && a.invertYaw == b.invertYaw &&
           a.invertPitch == b.invertPitch && a.invertRoll == b.invertRoll;
}
} // namespace

TEST(HeadTrackingState, DefaultsKeepTheStateBytesOfBefore)
{
    auto fresh = makePreparedProcessor();
    const auto freshBytes = saveState(*fresh);
    const auto xml = stateXml(freshBytes);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 11);

    // Switched on, changed, and everything set back: the bytes are those of a fresh processor.
    auto used = makePreparedProcessor();
    ASSERT_GT(enableOnFreePort(used->headTracking), 0);
    used->headTracking.tracker().setInverted(HeadTracker::pitchAxis, true);
    used->headTracking.tracker().setInverted(HeadTracker::pitchAxis, false);
    used->headTracking.setEnabled(false);
    used->headTracking.setPort(OscHeadTracking::defaultPort);
    EXPECT_EQ(saveState(*used), freshBytes);
}

TEST(HeadTrackingState, SettingsThatDifferFromTheDefaultsRoundTrip)
{
    struct Case
    {
        const char* what;
        bool enabled;
        int port;
        bool invertYaw, invertPitch, invertRoll;
        int extraElements;
    };
    const Case cases[] = {
        {"port only", false, 9100, false, false, false, 1},
        {"one invert switch", false, 9000, false, true, false, 1},
        {"all invert switches and a port", false, 1024, true, true, true, 4},
        {"switched on at a free port", true, 0, false, false, true, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto source = makePreparedProcessor();
        OscHeadTracking::Settings settings;
        settings.invertYaw = c.invertYaw;
        settings.invertPitch = c.invertPitch;
        settings.invertRoll = c.invertRoll;
        settings.port = c.port;
        source->headTracking.applySettings(settings);
        if (c.enabled)
        {
            ASSERT_GT(enableOnFreePort(source->headTracking), 0);
        }
        const auto expected = source->headTracking.getSettings();
        auto block = saveState(*source);
        const auto xml = stateXml(block);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getNumChildElements(), 11 + c.extraElements);

        // The first instance keeps its port, so the copy would find it taken: free it first.
        source.reset();
        auto copy = makePreparedProcessor();
        restore(*copy, block);
        EXPECT_TRUE(sameSettings(copy->headTracking.getSettings(), expected));
        if (c.enabled)
        {
            EXPECT_EQ(copy->headTracking.getStatus(), OscHeadTracking::Status::noData);
        }
    }
}

TEST(HeadTrackingState, AnOlderStateRestoresWithTrackingOff)
{
    auto older = makePreparedProcessor();
    const auto olderBytes = saveState(*older);

    auto processor = makePreparedProcessor();
    const int port = enableOnFreePort(processor->headTracking);
    ASSERT_GT(port, 0);
    processor->headTracking.tracker().setInverted(HeadTracker::rollAxis, true);

    restore(*processor, olderBytes);
    EXPECT_TRUE(sameSettings(processor->headTracking.getSettings(), OscHeadTracking::Settings{}));
    EXPECT_EQ(processor->headTracking.getStatus(), OscHeadTracking::Status::off);
    EXPECT_TRUE(portIsFree(port));
}

TEST(HeadTrackingState, UnusableStoredValuesFallBackToTheDefaults)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<HeadTrackingPort>80</HeadTrackingPort>", "port below the user range"},
        {"<HeadTrackingPort>65536</HeadTrackingPort>", "port above the range"},
        {"<HeadTrackingPort>99999999999999</HeadTrackingPort>", "port far beyond"},
        {"<HeadTrackingPort>abc</HeadTrackingPort>", "port that is not a number"},
        {"<HeadTracking>0</HeadTracking>", "explicitly off"},
        {"<HeadTrackingInvertYaw>no</HeadTrackingInvertYaw>", "switch that is not a number"},
    };
    for (const auto& [element, what] : cases)
    {
        SCOPED_TRACE(what);
        const std::string xml = std::string("<Root><Width>1</Width>") + element + "</Root>";
        auto processor = makePreparedProcessor();
        restore(*processor, envelope(xml));
        EXPECT_TRUE(sameSettings(processor->headTracking.getSettings(), OscHeadTracking::Settings{}));
    }
}

// A host restores a project while the tracker streams: a pose that arrived just before the
// restore, which the audio thread has not taken yet, must not override the angles the restore
// sets, whether the restore switches tracking off, keeps it on, or flips an invert switch
// (which turns the last pose again). The tracker's next pose steers as before.
TEST(HeadTrackingState, ARestoreWinsOverAPoseThatArrivedBeforeIt)
{
    struct Case
    {
        const char* what;
        bool tracking;
        const char* extraElements;
        const char* restoredYaw;
        double restoredDial;
        // What /ypr 20 0 0 after the restore shows, while tracking is still on.
        std::optional<double> dialAfterNextPose;
    };
    const Case cases[] = {
        {"switched off, Yaw 0", false, "", "0.5", 0.0, std::nullopt},
        {"kept on, Yaw -45", true, "", "0.375", -45.0, 20.0},
        {"kept on, Yaw 90, invert yaw switched on", true, "<HeadTrackingInvertYaw>1</HeadTrackingInvertYaw>", "0.75",
         90.0, -20.0},
    };
    const auto ypr = [](float yaw)
    { return juce::OSCMessage(juce::OSCAddressPattern("/ypr"), yaw, 0.0f, 0.0f); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto processor = makePreparedProcessor();
        const int port = enableOnFreePort(processor->headTracking);
        ASSERT_GT(port, 0);
        runBlock(*processor);

        std::string xml = std::string("<Root><RotZ>") + c.restoredYaw + "</RotZ>";
        if (c.tracking)
            xml += "<HeadTracking>1</HeadTracking><HeadTrackingPort>" + std::to_string(port) + "</HeadTrackingPort>";
        xml += std::string(c.extraElements) + "</Root>";

        ASSERT_TRUE(processor->headTracking.tracker().handleMessage(ypr(30.0f)));
        restore(*processor, envelope(xml));
        ASSERT_EQ(processor->headTracking.isEnabled(), c.tracking);
        runBlock(*processor);
        EXPECT_NEAR(dialDegrees(*processor, LumarindAudioProcessor::yawIndex), c.restoredDial, 1.0e-3);
        runBlock(*processor);
        EXPECT_NEAR(dialDegrees(*processor, LumarindAudioProcessor::yawIndex), c.restoredDial, 1.0e-3);

        if (c.dialAfterNextPose)
        {
            ASSERT_TRUE(processor->headTracking.tracker().handleMessage(ypr(20.0f)));
            runBlock(*processor);
            EXPECT_NEAR(dialDegrees(*processor, LumarindAudioProcessor::yawIndex), *c.dialAfterNextPose, 1.0e-3);
        }
    }
}

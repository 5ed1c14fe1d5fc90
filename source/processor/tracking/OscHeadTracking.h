#pragma once

#include "HeadTracker.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <memory>
#include <mutex>

// The plug-in instance's own OSC receiver for head trackers: a UDP port the user chooses,
// off until switched on, closed again the moment tracking is switched off or the plug-in
// goes away. What arrives is decoded on the receiver's thread into the HeadTracker, from
// which the audio thread collects it.
class OscHeadTracking : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
public:
    static constexpr int defaultPort = 9000;
    static constexpr int lowestPort = 1024;
    static constexpr int highestPort = 65535;

    // What the user sets and the plug-in's state keeps. The state holds only what differs
    // from these defaults, so a state without tracking stays as it always was.
    struct Settings
    {
        bool enabled = false;
        int port = defaultPort;
        bool invertYaw = false;
        bool invertPitch = false;
        bool invertRoll = false;

        void addStateElements(juce::XmlElement& root) const;
        // False when the element is not one of these settings.
        bool restoreStateElement(const juce::String& name, const juce::String& text);
    };

    enum class Status
    {
        off,
        noData,
        receiving,
        portInUse
    };

    OscHeadTracking();
    ~OscHeadTracking() override;

    // Starting and stopping run on the caller's thread (never the audio thread); a port that
    // cannot be opened leaves tracking switched on with the status portInUse.
    void setEnabled(bool shouldBeEnabled);
    bool isEnabled() const;
    // Clamped to lowestPort..highestPort; reopens the receiver when it is running.
    void setPort(int port);
    int getPort() const;

    Settings getSettings() const;
    void applySettings(const Settings& settings);

    Status getStatus() const;
    // "off", "no data on port 9000", "receiving, 94 messages/s" or "port 9000 in use".
    juce::String getStatusText() const;

    HeadTracker& tracker() { return headTracker; }
    const HeadTracker& tracker() const { return headTracker; }

private:
    void oscMessageReceived(const juce::OSCMessage& message) override;
    void oscBundleReceived(const juce::OSCBundle& bundle) override;
    void noteAcceptedMessage();
    void start();
    void stop();

    HeadTracker headTracker;

    // Guards the receiver's starting and stopping and the settings below.
    mutable std::mutex lifecycleLock;
    bool enabled = false;
    int port = defaultPort;
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::OSCReceiver receiver{"Orvella head tracking"};
    std::atomic<bool> portInUse{false};

    // Message rate, measured over windows of about a second on the receiver's thread.
    std::atomic<juce::uint32> lastMessageMs{0};
    std::atomic<int> messagesPerSecond{0};
    juce::uint32 windowStartMs = 0;
    int windowCount = 0;
};

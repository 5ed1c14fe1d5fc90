#pragma once

#include "LumarindAudioProcessor.h"

#include <juce_osc/juce_osc.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

// Polls until the condition holds or the time allowed (about three seconds unless told) has
// passed.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds allowed = std::chrono::seconds(3))
{
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Switches tracking on at a port nothing else on the machine uses (other test runs may be
// listening too) and returns it.
inline int enableOnFreePort(OscHeadTracking& tracking)
{
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> ports(20000, 60000);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tracking.setEnabled(false);
        tracking.setPort(ports(random));
        tracking.setEnabled(true);
        if (tracking.getStatus() != OscHeadTracking::Status::portInUse)
            return tracking.getPort();
    }
    return -1;
}

// True when a fresh receiver could take the port this moment.
inline bool portIsFree(int port)
{
    juce::DatagramSocket probe(false);
    probe.setEnablePortReuse(false);
    return probe.bindToPort(port);
}

// The block that carries the latest tracker orientation into the parameters and the engine.
inline void runBlock(LumarindAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(4, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

// The angle a rotation dial shows for a parameter, in degrees.
inline double dialDegrees(LumarindAudioProcessor& processor, int index)
{
    return (static_cast<double>(processor.getParameter(index)) - 0.5) * 360.0;
}

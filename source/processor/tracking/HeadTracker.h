#pragma once

#include "HeadRotation.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// Turns head-tracker messages into the Yaw, Pitch and Roll parameter values the processor
// applies. Every address is read in the sign convention of whoever defined it, so that a
// tracker set up for that receiver turns the sound field the right way here too; then the
// invert switches and the "Centre" offset apply.
//
// Messages arrive on the network thread, the switches and "Centre" come from the message
// thread, and the audio thread collects the result without waiting: it only reads atomics.
class HeadTracker
{
public:
    enum Axis
    {
        yawAxis = 0,
        pitchAxis = 1,
        rollAxis = 2
    };

    // Whose rotation an address's values describe.
    enum class Frame
    {
        head,
        scene
    };

    HeadTracker();

    // Applies one message; false (and counted as ignored) for an unknown address, a wrong
    // argument count or type, a non-finite angle or an unusable quaternion.
    bool handleMessage(const juce::OSCMessage& message);
    // A packet that could not even be read as OSC.
    void countMalformedPacket();

    void setInverted(Axis axis, bool inverted);
    bool isInverted(Axis axis) const;

    // The current orientation becomes straight ahead; with no tracker data yet, the offset
    // is cleared instead.
    void centre();
    // Forgets the tracker's data and the offset, as when tracking is switched off.
    void reset();

    // The audio thread's side: true, with the values, when something newer than
    // `lastSeenGeneration` has arrived since; the generation is updated.
    bool takeUpdate(HeadRotation::ParameterValues& values, std::uint32_t& lastSeenGeneration) const;
    // Takes back what the audio thread has not collected yet, so that angles set after this
    // (by a state restore) stand until the tracker's next message. The last pose itself is
    // kept: single-axis messages, the invert switches and "Centre" still build on it.
    void withdrawUpdate();

    std::uint32_t acceptedCount() const { return accepted.load(std::memory_order_relaxed); }
    std::uint32_t ignoredCount() const { return ignored.load(std::memory_order_relaxed); }

private:
    bool applyAngles(const juce::OSCMessage& message, const double (&signs)[3], Frame frame);
    bool applyAxis(const juce::OSCMessage& message, Axis axis, Frame frame);
    bool applyQuaternion(const juce::OSCMessage& message, Frame frame);
    // Called with the lock held: the head's rotation follows from what arrived.
    void storeAngles(const HeadRotation::Angles& angles, Frame frame);
    void store(const HeadRotation& rotation, const HeadRotation::Angles& angles, Frame frame);
    HeadRotation invertedLatest() const;
    void publish(const HeadRotation& rotation);

    // Guards everything below up to the atomics; never taken on the audio thread.
    mutable std::mutex lock;
    bool hasData = false;
    HeadRotation latest;
    // The angles as the last message gave them, in its frame, so that single-axis messages
    // keep the other two exactly.
    HeadRotation::Angles latestAngles;
    Frame latestFrame = Frame::head;
    HeadRotation centreOffset;
    bool inverted[3] = {false, false, false};

    std::atomic<float> pendingValues[3] = {0.5f, 0.5f, 0.5f};
    std::atomic<std::uint32_t> generation{0};
    // The generation last withdrawn; the audio thread skips it.
    std::atomic<std::uint32_t> withdrawnGeneration{0};
    std::atomic<std::uint32_t> accepted{0};
    std::atomic<std::uint32_t> ignored{0};
};

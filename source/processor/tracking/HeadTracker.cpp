#include "HeadTracker.h"

#include <array>
#include <cmath>
#include <optional>

namespace
{
enum class Form
{
    angles,
    quaternion,
    yaw,
    pitch,
    roll
};

// Signs that bring each sender's angles into the engine's right-handed frame (yaw left,
// pitch nose down, roll left ear up). Head trackers use that frame; the plug-in's own angles
// are those its dials show, where pitch and roll count the other way (head up, left ear down).
constexpr double rightHanded[3] = {1.0, 1.0, 1.0};
constexpr double dialAngles[3] = {1.0, -1.0, -1.0};

struct Route
{
    const char* address;
    Form form;
    const double (&signs)[3];
    // What the values turn: the listener's head, or (for a scene rotator's addresses) the
    // sound field itself, which a tracker set up for a scene rotator sends as the inverse of
    // the head: roll, then pitch, then yaw about the fixed axes, positive yaw carrying a
    // front source to the left.
    HeadTracker::Frame frame;
};

constexpr auto head = HeadTracker::Frame::head;
constexpr auto scene = HeadTracker::Frame::scene;

constexpr Route routes[] = {
    {"/ypr", Form::angles, rightHanded, head},
    {"/quaternion", Form::quaternion, rightHanded, head},
    {"/yaw", Form::yaw, rightHanded, head},
    {"/pitch", Form::pitch, rightHanded, head},
    {"/roll", Form::roll, rightHanded, head},
    {"/SceneRotator/ypr", Form::angles, rightHanded, scene},
    {"/SceneRotator/quaternions", Form::quaternion, rightHanded, scene},
    {"/SceneRotator/yaw", Form::yaw, rightHanded, scene},
    {"/SceneRotator/pitch", Form::pitch, rightHanded, scene},
    {"/SceneRotator/roll", Form::roll, rightHanded, scene},
    {"/orvella/ypr", Form::angles, dialAngles, head},
    {"/orvella/quaternion", Form::quaternion, rightHanded, head},
};

// Numbers only; a string, blob or colour where an angle belongs makes the message unusable.
std::optional<double> number(const juce::OSCArgument& argument)
{
    double value = 0.0;
    if (argument.isFloat32())
        value = argument.getFloat32();
    else if (argument.isInt32())
        value = argument.getInt32();
    else
        return std::nullopt;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// Exactly N numbers, or nothing.
template <size_t N>
std::optional<std::array<double, N>> numbers(const juce::OSCMessage& message)
{
    if (message.size() != static_cast<int>(N))
        return std::nullopt;
    std::array<double, N> values{};
    for (size_t i = 0; i < N; ++i)
    {
        const auto value = number(message[static_cast<int>(i)]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    return values;
}

// Any finite angle is accepted; whole turns are taken off so that very large ones keep
// their precision where it matters.
double wrapDegrees(double degrees)
{
    const double wrapped = std::remainder(degrees, 360.0);
    return wrapped == -180.0 ? 180.0 : wrapped;
}
} // namespace

HeadTracker::HeadTracker() = default;

bool HeadTracker::handleMessage(const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();
    bool applied = false;
    for (const auto& route : routes)
    {
        if (address != route.address)
            continue;
        switch (route.form)
        {
            case Form::angles:
                applied = applyAngles(message, route.signs, route.frame);
                break;
            case Form::quaternion:
                applied = applyQuaternion(message, route.frame);
                break;
            case Form::yaw:
            case Form::pitch:
            case Form::roll:
                applied = applyAxis(message, static_cast<Axis>(static_cast<int>(route.form) - static_cast<int>(Form::yaw)),
                                    route.frame);
                break;
        }
        break;
    }
    (applied ? accepted : ignored).fetch_add(1, std::memory_order_relaxed);
    return applied;
}

void HeadTracker::countMalformedPacket()
{
    ignored.fetch_add(1, std::memory_order_relaxed);
}

bool HeadTracker::applyAngles(const juce::OSCMessage& message, const double (&signs)[3], Frame frame)
{
    const auto values = numbers<3>(message);
    if (!values)
        return false;
    const HeadRotation::Angles degrees{signs[0] * wrapDegrees((*values)[0]), signs[1] * wrapDegrees((*values)[1]),
                                       signs[2] * wrapDegrees((*values)[2])};
    const std::lock_guard<std::mutex> guard(lock);
    storeAngles(degrees, frame);
    return true;
}

bool HeadTracker::applyAxis(const juce::OSCMessage& message, Axis axis, Frame frame)
{
    const auto value = numbers<1>(message);
    if (!value)
        return false;
    const double degrees = wrapDegrees((*value)[0]);
    const std::lock_guard<std::mutex> guard(lock);
    // One axis at a time: the other two keep what the tracker sent last, read in this
    // address's frame when the last message came in the other one.
    auto angles = frame == latestFrame ? latestAngles
                  : frame == Frame::head ? latest.toAngles()
                                         : latest.inverse().toAngles();
    (axis == yawAxis ? angles.yaw : axis == pitchAxis ? angles.pitch : angles.roll) = degrees;
    storeAngles(angles, frame);
    return true;
}

bool HeadTracker::applyQuaternion(const juce::OSCMessage& message, Frame frame)
{
    const auto q = numbers<4>(message);
    if (!q)
        return false;
    const auto rotation = HeadRotation::fromQuaternion((*q)[0], (*q)[1], (*q)[2], (*q)[3]);
    if (!rotation)
        return false;
    const std::lock_guard<std::mutex> guard(lock);
    store(*rotation, rotation->toAngles(), frame);
    return true;
}

void HeadTracker::storeAngles(const HeadRotation::Angles& angles, Frame frame)
{
    store(HeadRotation::fromAngles(angles), angles, frame);
}

void HeadTracker::store(const HeadRotation& rotation, const HeadRotation::Angles& angles, Frame frame)
{
    latest = frame == Frame::head ? rotation : rotation.inverse();
    latestAngles = angles;
    latestFrame = frame;
    hasData = true;
    publish(invertedLatest());
}

HeadRotation HeadTracker::invertedLatest() const
{
    if (!inverted[yawAxis] && !inverted[pitchAxis] && !inverted[rollAxis])
        return latest;
    auto angles = latest.toAngles();
    if (inverted[yawAxis])
        angles.yaw = -angles.yaw;
    if (inverted[pitchAxis])
        angles.pitch = -angles.pitch;
    if (inverted[rollAxis])
        angles.roll = -angles.roll;
    return HeadRotation::fromAngles(angles);
}

void HeadTracker::publish(const HeadRotation& rotation)
{
    const auto values = (centreOffset.inverse() * rotation).parameterValues();
    pendingValues[yawAxis].store(values.yaw, std::memory_order_relaxed);
    pendingValues[pitchAxis].store(values.pitch, std::memory_order_relaxed);
    pendingValues[rollAxis].store(values.roll, std::memory_order_relaxed);
    generation.fetch_add(1, std::memory_order_release);
}

bool HeadTracker::takeUpdate(HeadRotation::ParameterValues& values, std::uint32_t& lastSeenGeneration) const
{
    const auto current = generation.load(std::memory_order_acquire);
    if (current == lastSeenGeneration)
        return false;
    lastSeenGeneration = current;
    if (withdrawnGeneration.load(std::memory_order_acquire) == current)
        return false;
    values.yaw = pendingValues[yawAxis].load(std::memory_order_relaxed);
    values.pitch = pendingValues[pitchAxis].load(std::memory_order_relaxed);
    values.roll = pendingValues[rollAxis].load(std::memory_order_relaxed);
    return true;
}

// Publishing happens under the lock too, so nothing can slip in between reading the
// generation and marking it withdrawn.
void HeadTracker::withdrawUpdate()
{
    const std::lock_guard<std::mutex> guard(lock);
    withdrawnGeneration.store(generation.load(std::memory_order_relaxed), std::memory_order_release);
}

void HeadTracker::setInverted(Axis axis, bool shouldInvert)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (inverted[axis] == shouldInvert)
        return;
    inverted[axis] = shouldInvert;
    if (hasData)
        publish(invertedLatest());
}

bool HeadTracker::isInverted(Axis axis) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return inverted[axis];
}

void HeadTracker::centre()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!hasData)
    {
        centreOffset = HeadRotation();
        return;
    }
    centreOffset = invertedLatest();
    publish(invertedLatest());
}

void HeadTracker::reset()
{
    const std::lock_guard<std::mutex> guard(lock);
    hasData = false;
    latest = HeadRotation();
    latestAngles = {};
    centreOffset = HeadRotation();
}

/*
 * Receives OSC messages on a UDP port, passes them to headTracker and derives a status from when
 * and how often messages were accepted. The public setters take lifecycleLock and then call
 * start() or stop(), which rely on it being held already. Messages arrive on the receiver's
 * thread, which does not take lifecycleLock, so stop() can wait for that thread while holding the
 * lock.
 */
#include "OscHeadTracking.h"

#include <algorithm>

namespace
{
constexpr const char* enabledElement = "HeadTracking";
constexpr const char* portElement = "HeadTrackingPort";
// In yaw, pitch, roll order, which addStateElements() and restoreStateElement() both index by.
constexpr const char* invertElements[3] = {"HeadTrackingInvertYaw", "HeadTrackingInvertPitch",
                                           "HeadTrackingInvertRoll"};
// A tracker that has sent nothing for this long counts as gone.
constexpr juce::uint32 silenceMs = 2000;
constexpr juce::uint32 rateWindowMs = 1000;

int clampPort(int port)
{
    return std::clamp(port, OscHeadTracking::lowestPort, OscHeadTracking::highestPort);
}
} // namespace

void OscHeadTracking::Settings::addStateElements(juce::XmlElement& root) const
{
    auto add = [&root](const char* name, const juce::String& text)
    { root.createNewChildElement(name)->addTextElement(text); };
    if (enabled)
        add(enabledElement, "1");
    if (port != defaultPort)
        add(portElement, juce::String(port));
    const bool inverts[3] = {invertYaw, invertPitch, invertRoll};
    for (int axis = 0; axis < 3; ++axis)
        if (inverts[axis])
            add(invertElements[axis], "1");
}

// Elements left out as defaults never arrive here, so the fields they belong to keep their value;
// restoring must begin with a default-constructed Settings.
bool OscHeadTracking::Settings::restoreStateElement(const juce::String& name, const juce::String& text)
{
    const auto flag = [&text] { return text.trim().getIntValue() != 0; };
    if (name.equalsIgnoreCase(enabledElement))
        enabled = flag();
    else if (name.equalsIgnoreCase(portElement))
    {
        // A port outside the usable range is not a port the user chose.
        const auto value = text.trim().getLargeIntValue();
        // Parsed as 64 bits so that a huge number cannot wrap into the range: "4294976296" would
        // be 9000 in 32 bits, but gives defaultPort here.
        port = value >= lowestPort && value <= highestPort ? static_cast<int>(value) : defaultPort;
    }
    else if (name.equalsIgnoreCase(invertElements[0]))
        invertYaw = flag();
    else if (name.equalsIgnoreCase(invertElements[1]))
        invertPitch = flag();
    else if (name.equalsIgnoreCase(invertElements[2]))
        invertRoll = flag();
    else
        return false;
    return true;
}

OscHeadTracking::OscHeadTracking()
{
    receiver.addListener(this);
    receiver.registerFormatErrorHandler([this](const char*, int) { headTracker.countMalformedPacket(); });
}

OscHeadTracking::~OscHeadTracking()
{
    const std::lock_guard<std::mutex> guard(lifecycleLock);
    // Ends the receiver's thread before the listener and headTracker go, since its callbacks use
    // both.
    stop();
    receiver.removeListener(this);
}

void OscHeadTracking::setEnabled(bool shouldBeEnabled)
{
    const std::lock_guard<std::mutex> guard(lifecycleLock);
    if (enabled == shouldBeEnabled)
        return;
    enabled = shouldBeEnabled;
    if (enabled)
        start();
    else
    {
        stop();
        // Comes after stop(), or a last message could fill the tracker again once it was reset.
        headTracker.reset();
    }
}

bool OscHeadTracking::isEnabled() const
{
    const std::lock_guard<std::mutex> guard(lifecycleLock);
    return enabled;
}

void OscHeadTracking::setPort(int newPort)
{
    const std::lock_guard<std::mutex> guard(lifecycleLock);
    // Clamped before comparing: with port 1024 open, asking for 80 also means 1024 and leaves the
    // socket alone.
    newPort = clampPort(newPort);
    if (port == newPort)
        return;
    port = newPort;
    if (enabled)
        start();
}

int OscHeadTracking::getPort() const
{
    const std::lock_guard<std::mutex> guard(lifecycleLock);
    return port;
}

OscHeadTracking::Settings OscHeadTracking::getSettings() const
{
    Settings settings;
    {
        const std::lock_guard<std::mutex> guard(lifecycleLock);
        settings.enabled = enabled;
        settings.port = port;
    }
    settings.invertYaw = headTracker.isInverted(HeadTracker::yawAxis);
    settings.invertPitch = headTracker.isInverted(HeadTracker::pitchAxis);
    settings.invertRoll = headTracker.isInverted(HeadTracker::rollAxis);
    return settings;
}

void OscHeadTracking::applySettings(const Settings& settings)
{
    headTracker.setInverted(HeadTracker::yawAxis, settings.invertYaw);
    headTracker.setInverted(HeadTracker::pitchAxis, settings.invertPitch);
    headTracker.setInverted(HeadTracker::rollAxis, settings.invertRoll);
    // The port goes first, so switching on opens the new port rather than the old one and then the
    // new.
    setPort(settings.port);
    setEnabled(settings.enabled);
}

// Opens (or reopens) the port. JUCE's sockets allow a second receiver on a port by default,
// which would silently split a tracker's messages between two instances; here the bind
// fails instead, and the user is told to pick another port.
void OscHeadTracking::start()
{
    stop();
    auto newSocket = std::make_unique<juce::DatagramSocket>(false);
    newSocket->setEnablePortReuse(false);
    if (!newSocket->bindToPort(port))
    {
        // enabled stays true and socket null, so choosing another port tries again.
        portInUse = true;
        return;
    }
    portInUse = false;
    socket = std::move(newSocket);
    // windowStartMs and windowCount are not atomic; they are reset here while no receiver thread
    // runs, and belong to that thread from connectToSocket() on.
    windowStartMs = juce::Time::getMillisecondCounter();
    windowCount = 0;
    lastMessageMs = 0;
    messagesPerSecond = 0;
    receiver.connectToSocket(*socket);
}

// Closing the socket first wakes the receiver's thread at once, so the port is free when
// this returns.
void OscHeadTracking::stop()
{
    portInUse = false;
    if (socket == nullptr)
        return;
    // connectToSocket() leaves the socket ours, so disconnect() does not shut it down; and the
    // socket must outlive the thread that reads it, hence reset() last.
    socket->shutdown();
    receiver.disconnect();
    socket.reset();
}

void OscHeadTracking::oscMessageReceived(const juce::OSCMessage& message)
{
    if (headTracker.handleMessage(message))
        noteAcceptedMessage();
}

void OscHeadTracking::oscBundleReceived(const juce::OSCBundle& bundle)
{
    for (const auto& element : bundle)
    {
        if (element.isMessage())
            oscMessageReceived(element.getMessage());
        else if (element.isBundle())
            oscBundleReceived(element.getBundle());
    }
}

void OscHeadTracking::noteAcceptedMessage()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Zero stands for "nothing yet" in getStatus(), so a clock reading of 0 is stored as 1.
    lastMessageMs = now == 0 ? 1 : now;
    ++windowCount;
    const auto elapsed = now - windowStartMs;
    if (elapsed >= rateWindowMs)
    {
        // Adding half the divisor rounds to the nearest: 47 messages in 1005 ms give (47000 + 502)
        // / 1005 = 47, where plain division would give 46.
        messagesPerSecond = static_cast<int>((static_cast<juce::uint64>(windowCount) * 1000 + elapsed / 2) / elapsed);
        windowStartMs = now;
        windowCount = 0;
    }
}

OscHeadTracking::Status OscHeadTracking::getStatus() const
{
    if (!isEnabled())
        return Status::off;
    if (portInUse)
        return Status::portInUse;
    // Read once, and before the clock: a message arriving in between would otherwise be newer than
    // the clock value, and the unsigned difference would come out huge.
    const auto last = lastMessageMs.load();
    if (last == 0 || juce::Time::getMillisecondCounter() - last > silenceMs)
        return Status::noData;
    return Status::receiving;
}

juce::String OscHeadTracking::getStatusText() const
{
    switch (getStatus())
    {
        case Status::off:
            return "off";
        case Status::portInUse:
            return "port " + juce::String(getPort()) + " in use";
        case Status::noData:
            return "no data on port " + juce::String(getPort());
        case Status::receiving:
        {
            // The rate is known once the first second of messages is over.
            const int rate = messagesPerSecond.load();
            return rate > 0 ? "receiving, " + juce::String(rate) + " messages/s" : juce::String("receiving");
        }
    }
    return {};
}
